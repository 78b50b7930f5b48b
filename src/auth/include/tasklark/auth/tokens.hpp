#pragma once
// Access tokens: the token endpoint's requests, and the commands that read and change the stored
// sign-in under the AuthState lock.

#include <chrono>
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
// clocks. Tests put stand-ins here.
struct AuthServices {
  SessionFile file;
  Transport transport;
  std::string login_base;              // https://host, no trailing "/"
  std::function<std::uint64_t()> now;  // wall clock, Unix seconds
  std::function<std::chrono::steady_clock::time_point()> steady_now =
      std::chrono::steady_clock::now;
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

// Caches a token that lives `expires_in` seconds from now, on both clocks.
void cache_token(AuthData& data, const AuthServices& services, std::string token,
                 std::uint64_t expires_in);

// Runs a refresh's request off the caller's thread.
using RunApart = std::function<void(std::function<void()> work)>;

// Answers the cached access token at once while it is more than the margin from expiring (by the
// wall clock and by the monotonic one). Else a refresh: every caller that asks while it runs joins
// it and shares its outcome, success or failure, so a hanging identity platform costs them one
// request's time limit together. The request runs through `run_apart` without the lock: sign-out,
// the account and sign-in never wait for it, and a refresh whose session was replaced or signed
// out meanwhile changes nothing.
void auth_token(AuthState& state, const AuthServices& services, TokenAnswer answer,
                const RunApart& run_apart);
// The same, waiting on the calling thread, which makes the request when it starts the refresh.
shell::Result<std::string> auth_token(AuthState& state, const AuthServices& services);
shell::Result<std::optional<Account>> auth_account(AuthState& state);
// Signed out in memory whatever the file deletion answers.
shell::Result<void> auth_sign_out(AuthState& state, const AuthServices& services);

}  // namespace tasklark::auth
