/*
 * Decodes bytes as UTF-8 with a small state: bytes still needed, bytes seen, and the allowed range
 * for the next continuation byte. Each completed code point is re-encoded, and each broken
 * sequence or stray byte becomes U+FFFD.
 */
#include "tasklark/net/utf8.hpp"

#include <cstdint>

namespace tasklark::net {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Receives only code points the decoder completed, so no surrogate or value above 0x10FFFF reaches
// it.
void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8_replacing_invalid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::uint32_t cp = 0;
  int needed = 0;
  int seen = 0;
  // lower and upper bound the next continuation byte; only the first one after E0, ED, F0 or F4 is
  // narrowed.
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out += static_cast<char>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        cp = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 requires A0..BF next, which excludes overlong forms, and ED requires 80..9F, which
        // excludes surrogates. F0 and F4 similarly keep four-byte forms within 0x10000..0x10FFFF.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        cp = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        cp = byte & 0x07;
      } else {
        out += kReplacement;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence broke off: one replacement for it, and this byte starts afresh.
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += kReplacement;
      // Stepping back makes the loop read the offending byte again as a new lead, e.g. E2 41 gives
      // U+FFFD then "A".
      --i;
      continue;
    }
    // The narrowed range applies only to the first continuation byte.
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (byte & 0x3F);
    if (++seen == needed) {
      append_code_point(out, cp);
      cp = 0;
      needed = seen = 0;
    }
  }
  // A sequence cut off at the end, like a trailing E2 82, gives a single replacement.
  if (needed != 0) out += kReplacement;
  return out;
}

}  // namespace tasklark::net
