// The sealing key in the user's Secret Service, through libsecret.

#include <libsecret/secret.h>
#include <sodium.h>

#include <mutex>

#include "tasklark/auth/protect.hpp"

namespace tasklark::auth {
namespace {

using shell::fail;
using shell::Result;

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.velmora.tasklark.SealingKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

constexpr const char* kPurpose = "refresh-token";

shell::Error refusal(GError* error) {
  std::string reason = error && error->message ? error->message : "no answer";
  if (error) g_error_free(error);
  return fail("Can't keep the sign-in safely: the Secret Service did not answer (" + reason +
              "). Install gnome-keyring (or another Secret Service) and unlock its login keyring, "
              "then sign in again.");
}

class SecretServiceKeyStore final : public KeyStore {
 public:
  Result<std::string> key(bool create) const override {
    // Two first saves must not each make a key and leave one of them unreadable.
    std::lock_guard guard(mutex_);
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return refusal(error);
    if (found) {
      std::string text(found);
      secret_password_free(found);
      std::string key(crypto_secretbox_KEYBYTES, '\0');
      std::size_t length = 0;
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), text.data(),
                            text.size(), nullptr, &length, nullptr,
                            sodium_base64_VARIANT_ORIGINAL) != 0 ||
          length != key.size())
        return fail("The sign-in key in the Secret Service is damaged");
      return key;
    }
    if (!create) return fail("No sign-in key is kept in the Secret Service");
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_ENCODED_LEN(key.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(key.data()),
                      key.size(), variant);
    const bool stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "tasklark sign-in key",
                                   text.c_str(), nullptr, &error, "purpose", kPurpose, nullptr);
    sodium_memzero(text.data(), text.size());
    if (!stored || error) return refusal(error);
    return key;
  }

 private:
  mutable std::mutex mutex_;
};

}  // namespace

std::shared_ptr<KeyStore> secret_service_key_store() {
  static const auto store = std::make_shared<SecretServiceKeyStore>();
  return store;
}

}  // namespace tasklark::auth
