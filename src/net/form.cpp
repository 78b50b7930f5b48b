/*
 * Serializes and parses application/x-www-form-urlencoded text. Serializing first replaces invalid
 * UTF-8, then percent-encodes every byte outside a small safe set; parsing splits pairs at "&" and
 * "=", decodes "+" and percent escapes into raw bytes, and only then replaces invalid UTF-8 in the
 * result.
 */
#include "tasklark/net/form.hpp"

#include "tasklark/net/utf8.hpp"

namespace tasklark::net {
namespace {

bool is_unescaped(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

// Example: "a b&é" becomes "a+b%26%C3%A9", since é is the two UTF-8 bytes C3 A9.
void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8_replacing_invalid(text)) {
    if (c == ' ') {
      out += '+';
    } else if (is_unescaped(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Both hex digits are checked before the escape is taken; "%4" at the end or "%zz" is copied as it
// is. UTF-8 is checked only on the decoded bytes, so "%FF" alone becomes U+FFFD.
std::string decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_replacing_invalid(bytes);
}

}  // namespace

std::string form_serialize(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

// Only the first "=" splits: "a=b=c" gives ("a", "b=c"), "a" gives ("a", ""), and "&&" gives
// nothing.
FormPairs form_parse(std::string_view text) {
  FormPairs pairs;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const auto piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(decode(piece), std::string{});
    } else {
      pairs.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

}  // namespace tasklark::net
