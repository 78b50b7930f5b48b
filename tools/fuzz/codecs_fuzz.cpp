// Fuzz target: base64url, the form encoding and the UTF-8 repair, by their round-trip properties.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tasklark/net/base64url.hpp"
#include "tasklark/net/form.hpp"
#include "tasklark/net/utf8.hpp"

using namespace tasklark::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // One canonical text per byte string, both ways.
  if (const auto bytes = base64url_decode(text); bytes && base64url_encode(*bytes) != text) {
    std::abort();
  }
  const auto back = base64url_decode(base64url_encode(text));
  if (!back || *back != text) std::abort();

  // Repaired UTF-8 needs no further repair.
  const auto repaired = utf8_replacing_invalid(text);
  if (utf8_replacing_invalid(repaired) != repaired) std::abort();

  // What the parser gives, the serializer writes so that the parser gives it again.
  const auto pairs = form_parse(text);
  if (form_parse(form_serialize(pairs)) != pairs) std::abort();
  return 0;
}
