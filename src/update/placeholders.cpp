/*
 * Fills an endpoint address with the current version and the target's fields, replacing
 * URL-encoded placeholders before the plain ones.
 */
#include "tasklark/update/placeholders.hpp"

#include <array>
#include <utility>

namespace tasklark::update {
namespace {

std::string percent_encode_version(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : version) {
    const auto byte = static_cast<unsigned char>(ch);
    // Control bytes, non-ASCII bytes and "+" are encoded, so "1.0.0+build" becomes
    // "1.0.0%2Bbuild"; the target's fields go in as they are.
    if (byte < 0x20 || byte >= 0x7F || ch == '+') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string replace_placeholders(std::string_view address, std::string_view current_version,
                                 const Target& target) {
  const std::string version = percent_encode_version(current_version);
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundle_type},
  }};
  std::string out(address);
  for (const auto& [name, value] : values)
    replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : values) replace_all(out, "{{" + std::string(name) + "}}", value);
  return out;
}

}  // namespace tasklark::update
