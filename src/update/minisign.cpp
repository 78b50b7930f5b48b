/*
 * Checks a minisign signature over a byte string against a public key, both given as the base64
 * text of their files. Each file's outer base64 is decoded into lines. The second line of each is
 * base64 again and splits into a two-byte algorithm, an eight-byte key id and the key or
 * signature. The signature file also carries a trusted-comment line and a global signature.
 * verify_signature parses both files, matches the algorithm and key id, then needs two Ed25519
 * checks to pass: one over the data or its digest, and one over the signature joined with the
 * trusted comment.
 */
#include "tasklark/update/minisign.hpp"

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tasklark::update {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyIdSize = 8;

// The output is sized to the input, which is always enough because decoding turns four characters
// into three bytes. No characters are ignored, so any whitespace or wrong padding makes decoding
// fail.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// The lines of a decoded file; a line end is LF, optionally after CR.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final LF adds no empty line, since the loop stops once nothing is left: "a\r\nb\n" gives "a"
  // and "b".
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The outer base64 may end with a line end (a file read as it is).
std::optional<std::string> decode_file(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return base64_decode(text);
}

struct PublicKey {
  std::string algorithm;
  std::string key_id;
  std::string key;
};

struct Signature {
  std::string algorithm;
  std::string key_id;
  std::string signature;
  std::string trusted_comment;
  std::string global_signature;
};

std::optional<PublicKey> read_public_key(std::string_view text) {
  const auto file = decode_file(text);
  if (!file) return std::nullopt;
  const auto lines = lines_of(*file);
  if (lines.size() < 2) return std::nullopt;
  const auto line = base64_decode(lines[1]);
  if (!line || line->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  return PublicKey{line->substr(0, 2), line->substr(2, kKeyIdSize), line->substr(2 + kKeyIdSize)};
}

std::optional<Signature> read_signature(std::string_view text) {
  const auto file = decode_file(text);
  if (!file) return std::nullopt;
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[2].starts_with(kTrustedPrefix)) return std::nullopt;
  const auto line = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  if (!line || line->size() != 2 + kKeyIdSize + crypto_sign_BYTES) return std::nullopt;
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  return Signature{line->substr(0, 2), line->substr(2, kKeyIdSize), line->substr(2 + kKeyIdSize),
                   std::string(lines[2].substr(kTrustedPrefix.size())), *global};
}

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool verifies(std::string_view signature, std::string_view message, std::string_view key) {
  return crypto_sign_verify_detached(bytes(signature), bytes(message), message.size(),
                                     bytes(key)) == 0;
}

}  // namespace

shell::Result<void> verify_signature(std::string_view data, std::string_view signature_text,
                                     std::string_view public_key_text) {
  // sodium_init returns 1 when libsodium is already initialised, so only a negative value counts
  // as failure and repeated calls are fine.
  if (sodium_init() < 0) return shell::fail("libsodium could not be initialised");
  const auto key = read_public_key(public_key_text);
  const auto signature = read_signature(signature_text);
  if (!key || !signature) return shell::fail(std::string(kInvalidEncoding));
  if (key->algorithm != "Ed" || (signature->algorithm != "Ed" && signature->algorithm != "ED"))
    return shell::fail(std::string(kUnsupportedAlgorithm));
  if (key->key_id != signature->key_id) return shell::fail(std::string(kDifferentKey));

  bool good = false;
  // For "ED" the signed message is the 64-byte unkeyed BLAKE2b digest of the data, not the data
  // itself.
  if (signature->algorithm == "ED") {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes(data), data.size(), nullptr, 0);
    const std::string_view hashed(reinterpret_cast<const char*>(digest.data()), digest.size());
    good = verifies(signature->signature, hashed, key->key);
  } else {
    good = verifies(signature->signature, data, key->key);
  }
  // The trusted comment is bound to the signature, so neither can be swapped on its own.
  const std::string global_message = signature->signature + signature->trusted_comment;
  // Both checks must pass, and a failure of either gives the same error.
  if (!good || !verifies(signature->global_signature, global_message, key->key))
    return shell::fail(std::string(kVerificationFailed));
  return {};
}

}  // namespace tasklark::update
