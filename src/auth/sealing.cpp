// The sealed text form of the refresh token.

#include <sodium.h>

#include "tasklark/auth/protect.hpp"

namespace tasklark::auth {
namespace {

using shell::fail;
using shell::Result;

// Standard base64 with padding, used for both sealing and unsealing.
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

class SealingProtector final : public Protector {
 public:
  explicit SealingProtector(std::shared_ptr<KeyStore> keys) : keys_(std::move(keys)) {}

  // Asks for the key with create set, so the first save makes one. The layout is a random nonce,
  // then the MAC and the ciphertext. A 10-byte token gives 24 + 16 + 10 = 50 bytes, which is 68
  // base64 characters.
  Result<std::string> protect(const std::string& token) const override {
    // sodium_init must succeed before randombytes_buf and the box functions are used.
    if (sodium_init() < 0) return fail("The random source could not start");
    auto key = keys_->key(true);
    if (!key) return key.take_error();
    if (key->size() != crypto_secretbox_KEYBYTES) return fail("The sealing key has a wrong size");
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + token.size(),
                       '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(token.data()), token.size(), out,
                          reinterpret_cast<const unsigned char*>(key->data()));
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), out, sealed.size(), kVariant);
    // ENCODED_LEN counts a terminating NUL; for 50 bytes it is 69, and the NUL is cut to leave 68.
    text.resize(text.size() - 1);
    return std::string(kSealedPrefix) + text;
  }

  Result<void> ready() const override {
    // The key a save would use, made now if none is kept yet.
    auto key = keys_->key(true);
    if (!key) return key.take_error();
    if (key->size() != crypto_secretbox_KEYBYTES) return fail("The sealing key has a wrong size");
    return {};
  }

  Result<std::string> unprotect(const std::string& stored) const override {
    // A value without the prefix passes through as the clear token.
    if (!stored.starts_with(kSealedPrefix)) return stored;
    const std::string_view text = std::string_view(stored).substr(kSealedPrefix.size());
    // Three bytes for every four characters, plus slack, is room enough for the decoded bytes.
    std::string sealed(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(),
                          text.data(), text.size(), nullptr, &length, nullptr, kVariant) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
      return fail("The stored refresh token is not a sealed value");
    // Unsealing never creates a key; a missing key comes back as the key store's error.
    auto key = keys_->key(false);
    if (!key) return key.take_error();
    if (key->size() != crypto_secretbox_KEYBYTES) return fail("The sealing key has a wrong size");
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string token(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Opening checks the MAC, so a different key or altered text fails here rather than yielding a
    // wrong token.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()),
                                   in + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, in,
                                   reinterpret_cast<const unsigned char*>(key->data())) != 0)
      return fail("The stored refresh token was sealed with another key");
    return token;
  }

 private:
  std::shared_ptr<KeyStore> keys_;
};

}  // namespace

std::shared_ptr<Protector> sealing_protector(std::shared_ptr<KeyStore> keys) {
  return std::make_shared<SealingProtector>(std::move(keys));
}

// On this platform, the Secret Service key store behind the sealing protector.
std::shared_ptr<Protector> platform_protector() {
  return sealing_protector(secret_service_key_store());
}

}  // namespace tasklark::auth
