// A change of a kept text, given as the page counts (UTF-16 code units) and applied to the UTF-8
// copy the host keeps.

#include "tasklark/host/page_store.hpp"

namespace tasklark::host {
namespace {

// The bytes of the code point that starts with `lead`, and the UTF-16 units it counts for.
struct Step {
  std::size_t bytes;
  std::size_t units;
};

Step step_of(unsigned char lead) {
  if (lead < 0x80) return {1, 1};
  if (lead >= 0xF0) return {4, 2};
  if (lead >= 0xE0) return {3, 1};
  return {2, 1};
}

// The byte where the `units`-th UTF-16 unit starts, or none past the end or inside a pair.
std::optional<std::size_t> byte_of(std::string_view text, std::size_t units) {
  std::size_t byte = 0;
  std::size_t counted = 0;
  while (counted < units) {
    if (byte >= text.size()) return std::nullopt;
    const Step step = step_of(static_cast<unsigned char>(text[byte]));
    byte += step.bytes;
    counted += step.units;
  }
  if (counted != units || byte > text.size()) return std::nullopt;
  return byte;
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t byte = 0; byte < text.size();) {
    const Step step = step_of(static_cast<unsigned char>(text[byte]));
    byte += step.bytes;
    units += step.units;
  }
  return units;
}

shell::Result<std::string> apply_splice(std::string_view base, const Splice& splice) {
  const std::size_t had = utf16_length(base);
  if (had != splice.base)
    return shell::Error{"page_store: the kept copy is not the text the change was made to"};
  const auto from = byte_of(base, splice.at);
  const auto to = splice.remove > had - std::min(had, splice.at)
                      ? std::nullopt
                      : byte_of(base, splice.at + splice.remove);
  if (!from || !to) return shell::Error{"page_store: the change lies outside the kept text"};
  std::string text;
  text.reserve(base.size() - (*to - *from) + splice.insert.size());
  text.append(base.substr(0, *from)).append(splice.insert).append(base.substr(*to));
  if (utf16_length(text) != splice.length)
    return shell::Error{"page_store: the changed text is not as long as the page's"};
  return text;
}

}  // namespace tasklark::host
