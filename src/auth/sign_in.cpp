/*
 * Runs the browser sign-in of the OAuth authorization-code flow, with a PKCE S256 challenge over a
 * loopback redirect. begin_sign_in checks the tenant and that the token store can seal, makes a
 * random verifier and state, and listens on a loopback port. It then writes a forward page holding
 * the authorize address and opens it in the browser; the returned PendingSignIn owns the listener,
 * page and secrets. Once the redirect arrives, finish_sign_in redeems the code, reads the account
 * from the id token, and stores the session and access token under the state lock before answering
 * the browser.
 */
#include "tasklark/auth/sign_in.hpp"
#include "tasklark/net/base64url.hpp"
#include "tasklark/net/form.hpp"
#include "tasklark/shell/files.hpp"

#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

// posix_spawnp below passes the program's environment through this.
extern char** environ;

namespace tasklark::auth {

using shell::fail;
using shell::Result;

// Returns the given number of random bytes as base64url text, and wipes the raw buffer after
// encoding. sodium_init may be called repeatedly, since later calls only report that it already
// ran.
Result<std::string> random_token(std::size_t bytes) {
  if (sodium_init() < 0) return fail("OS Error: the random source could not start");
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string token = net::base64url_encode(raw);
  sodium_memzero(raw.data(), raw.size());
  return token;
}

// Hashes the verifier's text, not the random bytes behind it, which is what the token endpoint
// recomputes from the code_verifier sent in redeem.
std::string code_challenge(std::string_view verifier) {
  std::string digest(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                     reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return net::base64url_encode(digest);
}

std::string authorize_address(std::string_view login_base, const SignInRequest& request,
                              std::string_view redirect_uri, std::string_view challenge,
                              std::string_view state) {
  // The scope gets the same SCOPE_SUFFIX as in the redemption and refresh requests, so the code is
  // asked for and redeemed with one scope.
  return std::string(login_base) + "/" + request.tenant_id + "/oauth2/v2.0/authorize?" +
         net::form_serialize({{"client_id", request.client_id},
                              {"response_type", "code"},
                              {"redirect_uri", std::string(redirect_uri)},
                              {"response_mode", "query"},
                              {"scope", request.scope + std::string(SCOPE_SUFFIX)},
                              {"code_challenge", std::string(challenge)},
                              {"code_challenge_method", "S256"},
                              {"state", std::string(state)},
                              {"prompt", "select_account"}});
}

Result<void> open_in_browser(const std::string& address) {
  std::string program = "xdg-open";
  // argv ends with nullptr as posix_spawnp needs, and the address goes as a single argument with
  // no shell parsing.
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  const shell::UserUmask user_umask;
  if (const int error =
          ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
      error != 0)
    return fail(program + ": " + std::strerror(error));
  // Reaped when it ends, so no zombie stays; nothing waits for it.
  std::thread([pid] {
    int status = 0;
    // Retries only when a signal interrupts the wait; any other failure ends the loop.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Result<PendingSignIn> begin_sign_in(SignInRequest request, const AuthServices& services,
                                    const OpenBrowser& open_browser) {
  if (auto fits = check_tenant(request.tenant_id); !fits) return fits.take_error();
  // The store's readiness is checked before the browser opens, so a missing key store fails before
  // the user signs in.
  if (auto ready = services.file.ready(); !ready) return ready.take_error();
  auto verifier = random_token(32);
  if (!verifier) return verifier.take_error();
  auto state = random_token(16);
  if (!state) return state.take_error();
  auto listener = listen_on_loopback();
  if (!listener) return listener.take_error();
  // The redirect names the port the listener got, so listening must come before the address is
  // built.
  std::string redirect_uri = "http://localhost:" + std::to_string(listener->port);
  auto page = ForwardPage::write(authorize_address(services.login_base, request, redirect_uri,
                                                   code_challenge(*verifier), *state));
  if (!page) return page.take_error();
  // The browser opens the forward page's url rather than the long authorize address itself.
  if (auto opened = open_browser(page->url()); !opened) return opened.take_error();
  return PendingSignIn{std::move(request),      std::move(*verifier), std::move(*state),
                       std::move(redirect_uri), std::move(*listener), std::move(*page)};
}

Result<Account> account_from_id_token(std::string_view id_token) {
  // Takes the middle of the dot-separated token: for "h.p.s" the payload is "p", and for "h.p"
  // with no second dot it is also "p". Trailing '=' padding is dropped before base64url decoding.
  const std::size_t first = id_token.find('.');
  if (first == std::string_view::npos) return fail("malformed id token");
  std::string_view payload = id_token.substr(first + 1);
  payload = payload.substr(0, payload.find('.'));
  while (payload.ends_with('=')) payload.remove_suffix(1);
  auto bytes = net::base64url_decode(payload);
  if (!bytes) return bytes.take_error();
  auto claims = read_claims(*bytes);
  if (!claims) return claims.take_error();
  // The name falls back to preferred_username, then to an empty string; the username is empty when
  // that claim is missing.
  return Account{claims->oid, claims->name.value_or(claims->preferred_username.value_or("")),
                 claims->preferred_username.value_or("")};
}

namespace {

Result<Account> redeem(AuthState& state, const AuthServices& services, const PendingSignIn& pending,
                       const Pairs& query) {
  // An error in the redirect's query wins over any code, and its description is shown when
  // present.
  if (const std::string* error = query_param(query, "error")) {
    const std::string* description = query_param(query, "error_description");
    return fail(description ? *description : *error);
  }
  const std::string* code = query_param(query, "code");
  if (!code) return fail("Sign-in response had no code");
  const SignInRequest& request = pending.request;
  auto granted = token_request(services, request.tenant_id,
                               {{"client_id", request.client_id},
                                {"grant_type", "authorization_code"},
                                {"code", *code},
                                {"redirect_uri", pending.redirect_uri},
                                {"code_verifier", pending.verifier},
                                {"scope", request.scope + std::string(SCOPE_SUFFIX)}});
  if (!granted) return granted.take_error();
  // Both tokens are required; without either, nothing is saved and the state is left as it was.
  if (!granted->id_token) return fail("No id token");
  auto account = account_from_id_token(*granted->id_token);
  if (!account) return account;
  if (!granted->refresh_token) return fail("No refresh token");
  Session session{request.tenant_id, request.client_id, request.scope, *granted->refresh_token,
                  *account};
  // The save and the new state under one hold, so a refresh in between cannot write its older
  // session over this one.
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  // A failed save returns before the state changes, so memory and disk keep the same session.
  // Raising the generation makes a refresh begun for the old session drop its answer in settle.
  if (auto saved = services.file.save(session); !saved) return saved.take_error();
  (*lock)->session = std::move(session);
  ++(*lock)->generation;
  cache_token(**lock, services, granted->access_token, granted->expires_in);
  return account;
}

}  // namespace

Result<Account> finish_sign_in(AuthState& state, const AuthServices& services,
                               const PendingSignIn& pending, Redirect redirect) {
  // The redemption's outcome picks the page sent back, so the browser is answered on failure as
  // well.
  auto account = redeem(state, services, pending, redirect.query);
  // The browser hears of success only once the session is stored.
  send_answer(redirect.connection, answer_page(account.ok()));
  return account;
}

}  // namespace tasklark::auth
