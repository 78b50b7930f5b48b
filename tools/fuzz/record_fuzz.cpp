// Fuzz target: the strict record reader. Beyond "no crash, no undefined behaviour" it checks the
// reader against nlohmann's own parser: without repeated keys both must read the same object, and
// text the reader refuses must not be a JSON object to nlohmann either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tasklark/net/record.hpp"

namespace {

bool has_repeats(const nlohmann::json& v) {
  if (v.is_discarded()) return true;
  if (v.is_structured()) {
    for (const auto& child : v) {
      if (has_repeats(child)) return true;
    }
  }
  return false;
}

// Counts the keys of every object, repeats included, so a repeat hidden by the builder still shows.
std::size_t count_keys(const nlohmann::json& v) {
  std::size_t n = v.is_object() ? v.size() : 0;
  if (v.is_structured()) {
    for (const auto& child : v) n += count_keys(child);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using tasklark::net::RecordReader;

  const auto parsed = tasklark::net::parse_json_object(text);
  nlohmann::json reference = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed) {
    if (reference.is_discarded() || !reference.is_object()) std::abort();
    if (!has_repeats(*parsed) &&
        (*parsed != reference || count_keys(*parsed) != count_keys(reference))) {
      std::abort();
    }
  } else if (!reference.is_discarded() && reference.is_object()) {
    std::abort();
  }

  // Every kind of read, on keys the inputs are likely to hold.
  auto r = RecordReader::parse(text, "struct Fuzz");
  (void)r.text("a");
  (void)r.optional_text("b");
  (void)r.unsigned_number("c");
  (void)r.optional_unsigned_number("d");
  (void)r.boolean("e");
  auto nested = r.object("f", "struct Nested");
  (void)nested.text("a");
  nested.refuse_other_keys();
  if (auto maybe = r.optional_object("g", "struct Optional")) (void)maybe->unsigned_number("c");
  r.refuse_other_keys();
  if (r.ok() == r.error().empty()) return 0;
  std::abort();
}
