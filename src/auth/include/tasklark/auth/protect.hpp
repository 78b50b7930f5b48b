#pragma once
// Protection of the refresh token at rest, bound to the user. On Linux a random key kept in the
// Secret Service seals the token (libsodium secretbox); a Windows build would put the system's
// data protection behind the same interface.

#include <memory>
#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

class Protector {
 public:
  virtual ~Protector() = default;
  // The text stored in place of the token; never the token itself.
  virtual shell::Result<std::string> protect(const std::string& token) const = 0;
  // The token back. A value that is not in the protected form is the token itself.
  virtual shell::Result<std::string> unprotect(const std::string& stored) const = 0;
  // Whether `protect` can work now; the error says what is wrong and what to do.
  virtual shell::Result<void> ready() const = 0;
};

// Where the sealing key lives. `create` makes one when none is kept yet.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  virtual shell::Result<std::string> key(bool create) const = 0;
};

// The key kept in the user's Secret Service (the login keyring), under the program's name.
std::shared_ptr<KeyStore> secret_service_key_store();

// Seals with a key of `keys`: "tasklark-sealed:1:" followed by base64 of nonce and box.
std::shared_ptr<Protector> sealing_protector(std::shared_ptr<KeyStore> keys);

// What this platform uses.
std::shared_ptr<Protector> platform_protector();

inline constexpr std::string_view kSealedPrefix = "tasklark-sealed:1:";

}  // namespace tasklark::auth
