/*
 * Converts text for sign-in. It covers base64url through libsodium without padding and form
 * encoding in both directions. It also repairs UTF-8 lossily. form_decode splits on '&' and '=',
 * and percent_decode_plus turns '+' into a space and decodes %XX escapes. utf8_lossy then replaces
 * each broken sequence, as measured by sequence_at, with U+FFFD.
 */
#include "tasklark/auth/encoding.hpp"

#include <sodium.h>

namespace tasklark::auth {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode_plus(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  // Decoded bytes may be invalid UTF-8: "%FF" yields byte 0xFF, which becomes U+FFFD.
  return utf8_lossy(out);
}

// At `i`: the length of a valid UTF-8 sequence (`valid`), or of the maximal broken prefix that one
// replacement character stands for.
struct Sequence {
  std::size_t length;
  bool valid;
};

// Requires i < s.size(). Lead bytes C0, C1 and F5 to FF, as well as stray continuation bytes, each
// count as one invalid byte.
Sequence sequence_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {1, true};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Narrowing the second byte's range rejects overlong forms after E0 and surrogates after ED.
    // F0 and F4 likewise keep code points between 10000 and 10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // The broken prefix is the k bytes accepted so far. E2 82 41 gives length 2, so 41 is read
    // again as its own character.
    if (i + k >= s.size() || byte(i + k) < low || byte(i + k) > high) return {k, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

shell::Result<std::string> base64url_decode(std::string_view text) {
  // Four characters decode to at most three bytes, and the extra 3 covers a partial final group.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // libsodium refuses a last character whose leftover bits are not zero.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    // When end stays null, the offset is reported as 0.
    const std::size_t offset = end ? static_cast<std::size_t>(end - text.data()) : 0;
    return shell::fail("Invalid base64url text at offset " + std::to_string(offset));
  }
  out.resize(length);
  return out;
}

std::string form_encode(const Pairs& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto append = [](std::string& out, std::string_view text) {
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // Letters, digits and *-._ pass unchanged, and every other byte, including non-ASCII,
      // becomes uppercase %XX. For example, "a b&" becomes "a+b%26".
      if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '*' ||
          b == '-' || b == '.' || b == '_') {
        out += c;
      } else if (b == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    append(out, name);
    out += '=';
    append(out, value);
  }
  return out;
}

Pairs form_decode(std::string_view query) {
  Pairs pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Empty parts from "&&" or from a leading or trailing '&' are skipped. A part without '=' gets
    // an empty value.
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    const std::string_view name = part.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
    pairs.emplace_back(percent_decode_plus(name), percent_decode_plus(value));
  }
  return pairs;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, i);
    if (sequence.valid) {
      out.append(bytes.substr(i, sequence.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += sequence.length;
  }
  return out;
}

// Linear scan returning a pointer into pairs, valid only while pairs lives unchanged.
const std::string* query_param(const Pairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace tasklark::auth
