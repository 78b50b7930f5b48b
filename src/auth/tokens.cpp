#include "tasklark/auth/tokens.hpp"
#include "tasklark/net/form.hpp"

#include <chrono>
#include <limits>

namespace tasklark::auth {

using shell::fail;
using shell::Result;

std::uint64_t now_unix_secs() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

std::uint64_t saturating_add(std::uint64_t now, std::uint64_t seconds) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return seconds > max - now ? max : now + seconds;
}

Result<void> check_tenant(std::string_view tenant) {
  bool fits = !tenant.empty() && tenant != "." && tenant != "..";
  for (const char c : tenant) {
    fits = fits && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.');
  }
  if (!fits)
    return fail("The sign-in settings name a tenant that is not a directory id or domain: \"" +
                std::string(tenant) + "\"");
  return {};
}

Result<TokenResponse> token_request(const AuthServices& services, const std::string& tenant,
                                    const Pairs& pairs) {
  if (auto fits = check_tenant(tenant); !fits) return fits.take_error();
  net::Request request;
  request.method = "POST";
  request.url = services.login_base + "/" + tenant + "/oauth2/v2.0/token";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = net::form_serialize(pairs);
  const net::Outcome outcome = services.transport(request);
  if (const auto* failure = std::get_if<net::Failure>(&outcome)) {
    if (failure->kind == net::FailureKind::Unsendable) return fail("network: " + failure->message);
    return fail("error reading response body: " + failure->message);
  }
  const auto& response = std::get<net::Response>(outcome);
  if (response.status >= 200 && response.status <= 299) {
    auto granted = read_token_response(response.body);
    if (!granted) return fail("error decoding response body");
    return granted;
  }
  auto refused = read_token_error(response.body);
  if (!refused) return fail("error decoding response body");
  if (refused->error == "invalid_grant" || refused->error == "interaction_required")
    return fail(SIGNIN_REQUIRED);
  return fail(refused->error_description.value_or(refused->error));
}

Result<std::string> auth_token(AuthState& state, const AuthServices& services) {
  // Held until the answer, across the request and the file write: callers that queue meanwhile
  // find the fresh token.
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  AuthData& data = **lock;
  if (data.access_token && saturating_add(services.now(), REFRESH_MARGIN_SECS) < data.expires_at)
    return *data.access_token;
  if (!data.session) return fail(SIGNIN_REQUIRED);
  const Session& session = *data.session;
  auto granted = token_request(services, session.tenant_id,
                               {{"client_id", session.client_id},
                                {"grant_type", "refresh_token"},
                                {"refresh_token", session.refresh_token},
                                {"scope", session.scope + std::string(SCOPE_SUFFIX)}});
  if (!granted) {
    if (granted.error() == SIGNIN_REQUIRED) {
      data.session.reset();
      data.access_token.reset();
      (void)services.file.save(std::nullopt);
    }
    return granted.take_error();
  }
  if (granted->refresh_token) {
    Session rotated = session;
    rotated.refresh_token = *granted->refresh_token;
    if (auto saved = services.file.save(rotated); !saved) return saved.take_error();
    data.session = std::move(rotated);
  }
  data.access_token = granted->access_token;
  data.expires_at = saturating_add(services.now(), granted->expires_in);
  return granted->access_token;
}

Result<std::optional<Account>> auth_account(AuthState& state) {
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  if (!(*lock)->session) return std::optional<Account>{};
  return std::optional<Account>((*lock)->session->account);
}

Result<void> auth_sign_out(AuthState& state, const AuthServices& services) {
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  (*lock)->session.reset();
  (*lock)->access_token.reset();
  return services.file.save(std::nullopt);
}

}  // namespace tasklark::auth
