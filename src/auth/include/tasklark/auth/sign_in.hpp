#pragma once
// Interactive sign-in: PKCE, the authorize address, the browser, the code redemption and the new
// session. The wait for the browser runs apart (wait_for_redirect), so the caller can give it a
// thread of its own.

#include <functional>
#include <string>

#include "tasklark/auth/forward_page.hpp"
#include "tasklark/auth/loopback.hpp"
#include "tasklark/auth/tokens.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

// `bytes` from the system's random source as base64url without padding.
shell::Result<std::string> random_token(std::size_t bytes);
// SHA-256 of the verifier's characters, base64url without padding (S256).
std::string code_challenge(std::string_view verifier);

struct SignInRequest {
  std::string tenant_id;
  std::string client_id;
  std::string scope;  // without SCOPE_SUFFIX
};

std::string authorize_address(std::string_view login_base, const SignInRequest& request,
                              std::string_view redirect_uri, std::string_view challenge,
                              std::string_view state);

// What one sign-in holds between the browser's start and its return.
struct PendingSignIn {
  SignInRequest request;
  std::string verifier;
  std::string state;
  std::string redirect_uri;
  Listener listener;
  ForwardPage page;  // removed once the browser came back or the wait ended
};

// Starts the default browser at `address` with xdg-open (never through a shell) and does not wait
// for it. The sign-in passes its forwarding page here, never the authorize address.
using OpenBrowser = std::function<shell::Result<void>(const std::string& address)>;
shell::Result<void> open_in_browser(const std::string& address);

// Steps before the wait: tenant check, the key store that will seal the session (so a machine
// without a usable one hears so before the browser opens), PKCE, both listeners, the forwarding
// page, the browser.
shell::Result<PendingSignIn> begin_sign_in(SignInRequest request, const AuthServices& services,
                                           const OpenBrowser& open_browser);

// After the browser came back: redeems the code, saves the session and stores it in `state`, all
// before the browser is told whether it worked.
shell::Result<Account> finish_sign_in(AuthState& state, const AuthServices& services,
                                      const PendingSignIn& pending, Redirect redirect);

// The account in the identity token's payload.
shell::Result<Account> account_from_id_token(std::string_view id_token);

}  // namespace tasklark::auth
