// The sealing key in the user's Secret Service, through libsecret.

#include <libsecret/secret.h>
#include <sodium.h>

#include <mutex>

#include "tasklark/auth/protect.hpp"

namespace tasklark::auth {
namespace {

using shell::fail;
using shell::Result;

// Lookups and the store pass this one schema with only the "purpose" attribute, so both address
// the same item. The function-local static is built once, and its address stays valid for every
// call.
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

// This is the sole attribute value, and the stored item is found by this value alone.
constexpr const char* kPurpose = "refresh-token";

// Any GIO error except a cancellation, plus the D-Bus errors listed, counts as no service
// answering. refusal checks this first, so an error that matches more than one helper gets this
// message.
bool unreachable(const GError* error) {
  return (error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT);
}

// gnome-keyring answers a missing default collection with "Object does not exist at path" as an
// unknown method.
bool no_login_keyring(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
}

// A cancelled GIO error lands here, since unreachable excludes cancellation.
bool locked(const GError* error) {
  return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// What went wrong and what the user can do about it; frees the error.
shell::Error refusal(GError* error) {
  const std::string reason = error && error->message ? error->message : "no answer";
  std::string text = "Can't keep the sign-in safely: ";
  if (error && unreachable(error)) {
    text += "no Secret Service answers (" + reason +
            "). Install gnome-keyring (or another Secret Service) and start it with your desktop "
            "session, then sign in again.";
  } else if (error && no_login_keyring(error)) {
    text += "the Secret Service has no login keyring (" + reason +
            "). Create a login keyring and make it the default (for example in Passwords and "
            "Keys), then sign in again.";
  } else if (error && locked(error)) {
    text += "the login keyring is locked (" + reason +
            "). Unlock it (for example in Passwords and Keys), then sign in again.";
  } else {
    text += "the Secret Service refused (" + reason +
            "). Check that it has a login keyring and that the keyring is unlocked, then sign in "
            "again.";
  }
  if (error) g_error_free(error);
  return fail(text);
}

// Keeps one base64 key in the Secret Service. key(true) returns the kept key, or makes, stores and
// returns a new one; key(false) only reads.
class SecretServiceKeyStore final : public KeyStore {
 public:
  Result<std::string> key(bool create) const override {
    // Two first saves must not each make a key and leave one of them unreadable.
    std::lock_guard guard(mutex_);
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    // A lookup error wins over any returned value. A lookup that finds nothing returns null with
    // no error and goes on to creation.
    if (error) return refusal(error);
    if (found) {
      std::string text(found);
      secret_password_free(found);
      // The buffer is exactly crypto_secretbox_KEYBYTES (32) bytes. Decoding fails if the text
      // holds more, and the length check rejects less, so any other size reads as damaged.
      std::string key(crypto_secretbox_KEYBYTES, '\0');
      std::size_t length = 0;
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), text.data(),
                            text.size(), nullptr, &length, nullptr,
                            sodium_base64_VARIANT_ORIGINAL) != 0 ||
          length != key.size())
        return fail("The sign-in key in the Secret Service is damaged");
      return key;
    }
    // Without create, a missing key is an error rather than a new key, so a read never writes to
    // the keyring.
    if (!create) return fail("No sign-in key is kept in the Secret Service");
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    // ENCODED_LEN counts the terminating NUL. For 32 bytes in the padded original variant it is
    // 45: 44 characters plus the NUL, where c_str() below ends.
    std::string text(sodium_base64_ENCODED_LEN(key.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(key.data()),
                      key.size(), variant);
    const bool stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "tasklark sign-in key",
                                   text.c_str(), nullptr, &error, "purpose", kPurpose, nullptr);
    // The encoded copy is wiped whether or not the store worked; the caller receives the raw key.
    sodium_memzero(text.data(), text.size());
    // On failure nothing is kept, so the next call with create makes a fresh key.
    if (!stored || error) return refusal(error);
    return key;
  }

 private:
  mutable std::mutex mutex_;
};

}  // namespace

// The static makes one store, and so one mutex, for the whole process; every caller gets the same
// shared instance.
std::shared_ptr<KeyStore> secret_service_key_store() {
  static const auto store = std::make_shared<SecretServiceKeyStore>();
  return store;
}

}  // namespace tasklark::auth
