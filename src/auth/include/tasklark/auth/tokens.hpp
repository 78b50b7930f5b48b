#pragma once
// Access tokens: the token endpoint's requests, and the commands that read and change the stored
// sign-in under the AuthState lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tasklark/auth/pairs.hpp"
#include "tasklark/auth/records.hpp"
#include "tasklark/auth/session.hpp"
#include "tasklark/auth/session_file.hpp"
#include "tasklark/net/https.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

inline constexpr std::string_view SCOPE_SUFFIX = " openid profile offline_access";
inline constexpr std::uint64_t REFRESH_MARGIN_SECS = 120;
inline constexpr const char* SIGNIN_REQUIRED = "signin_required";

using Transport = std::function<net::Outcome(const net::Request&)>;

// What the commands use from outside: the session file, the way to the identity platform and the
// clock. Tests put stand-ins here.
struct AuthServices {
  SessionFile file;
  Transport transport;
  std::string login_base;  // https://host, no trailing "/"
  std::function<std::uint64_t()> now;
};

// Whole seconds since 1970, any fraction dropped; 0 before then.
std::uint64_t now_unix_secs();
// now + seconds, held at the largest value instead of wrapping.
std::uint64_t saturating_add(std::uint64_t now, std::uint64_t seconds);

// A tenant goes into the address as one path segment: letters, digits, "-" and "." only.
shell::Result<void> check_tenant(std::string_view tenant);

// POSTs the pairs, form encoded, to the tenant's token endpoint. Refusals `invalid_grant` and
// `interaction_required` answer SIGNIN_REQUIRED.
shell::Result<TokenResponse> token_request(const AuthServices& services, const std::string& tenant,
                                           const Pairs& pairs);

// The cached access token, refreshed under the lock when it is within the margin of expiring.
shell::Result<std::string> auth_token(AuthState& state, const AuthServices& services);
shell::Result<std::optional<Account>> auth_account(AuthState& state);
// Signed out in memory whatever the file deletion answers.
shell::Result<void> auth_sign_out(AuthState& state, const AuthServices& services);

}  // namespace tasklark::auth
