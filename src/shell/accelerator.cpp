/*
 * Parses shortcut text such as "Ctrl+Shift+F5" into modifier flags and a key name, and writes an
 * Accelerator back out as a trigger string. Parts are split on "+" and matched without regard to
 * case. The key must be the last part, and each modifier may appear once.
 */
#include "tasklark/shell/accelerator.hpp"

#include <cctype>
#include <optional>
#include <utility>

namespace tasklark::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The keysym name of a key part, or none for a name the facility does not take.
std::optional<std::string> key_name(std::string_view part) {
  // Accepts a single letter or digit, "space", or F1 to F24; a letter comes back lowercase.
  const std::string name = lower(part);
  if (name.size() == 1 && (std::islower(static_cast<unsigned char>(name[0])) ||
                           std::isdigit(static_cast<unsigned char>(name[0]))))
    return name;
  if (name == "space") return "space";
  // An f followed by one or two digits. A leading zero as in "f01" is refused, and so are numbers
  // outside 1..24 such as "f25"; "F5" in any case becomes "F5". A lone "f" was already taken as a
  // letter.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
      number = number * 10 + (name[i] - '0');
    }
    if (name[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  // quoted holds the whole input, so every message shows it.
  const std::string quoted = "\"" + std::string(text) + "\"";
  Accelerator accelerator;
  bool has_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('+', start);
    // The last part runs to the end of the text, so "Ctrl+" or "Ctrl++A" yields an empty part and
    // fails.
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) return fail("invalid shortcut " + quoted + ": empty part");
    // Any part after the key fails, so "A+Ctrl" is refused.
    if (has_key) return fail("invalid shortcut " + quoted + ": the key must come last");
    const std::string name = lower(part);
    // "ctrl" and "control" set the same flag, so "Ctrl+Control+A" counts as a repeat.
    bool* modifier = name == "control" || name == "ctrl" ? &accelerator.control
                     : name == "alt"                     ? &accelerator.alt
                     : name == "shift"                   ? &accelerator.shift
                     : name == "super"                   ? &accelerator.super
                                                         : nullptr;
    if (modifier) {
      if (*modifier) return fail("invalid shortcut " + quoted + ": repeated " + std::string(part));
      *modifier = true;
    } else if (auto key = key_name(part)) {
      accelerator.keysym = *key;
      has_key = true;
    } else {
      return fail("invalid shortcut " + quoted + ": unknown key " + std::string(part));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Modifiers alone, like "Ctrl+Shift", leave no key.
  if (!has_key) return fail("invalid shortcut " + quoted + ": no key");
  return accelerator;
}

std::string portal_trigger(const Accelerator& accelerator) {
  // Modifiers come out in a fixed order whatever the input order: "shift+ctrl+a" gives
  // "CTRL+SHIFT+a".
  std::string trigger;
  for (const auto& [held, name] :
       {std::pair{accelerator.control, "CTRL"}, std::pair{accelerator.alt, "ALT"},
        std::pair{accelerator.shift, "SHIFT"}, std::pair{accelerator.super, "LOGO"}})
    if (held) trigger += std::string(name) + "+";
  return trigger + accelerator.keysym;
}

}  // namespace tasklark::shell
