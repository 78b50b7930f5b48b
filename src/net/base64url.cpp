/*
 * Encodes and decodes base64url without padding. Both directions push characters through a bit
 * accumulator: encoding takes 8 bits per byte and emits 6 at a time, while decoding takes 6 bits
 * per character and emits 8 at a time. A 256-entry table built at compile time maps each byte back
 * to its 6-bit value.
 */
#include "tasklark/net/base64url.hpp"

#include <array>
#include <cstdint>

namespace tasklark::net {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every byte outside the alphabet maps to -1, which decode_base64url treats as invalid.
constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}
constexpr auto kValues = make_values();

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // Rounds 4n/3 up: one byte gives two characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char byte : bytes) {
    // Only the low bits still to be emitted matter; bits shifted past 32 are dropped and never
    // read. Example "M" (0x4D): six bits 010011 give 'T', and the two left over, shifted up to
    // 010000, give 'Q', so "TQ".
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

shell::Result<std::string> base64url_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto value = kValues[static_cast<unsigned char>(text[i])];
    if (value < 0) {
      return shell::fail("invalid base64url: byte " +
                         std::to_string(static_cast<unsigned char>(text[i])) + " at offset " +
                         std::to_string(i));
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  // One character carries 6 bits, too few for a byte, so a length like 5 is rejected.
  if (text.size() % 4 == 1) {
    return shell::fail("invalid base64url: a length of " + std::to_string(text.size()) +
                       " characters leaves one over");
  }
  // Keeps each decoding unique: "TR" would also give "M", but its last four bits are 0001 rather
  // than zero, so it fails.
  if (count > 0 && (bits & ((1u << count) - 1)) != 0) {
    return shell::fail("invalid base64url: the last character has bits set past the data");
  }
  return out;
}

}  // namespace tasklark::net
