/*
 * Keeps the access token fresh from the stored refresh token, shared among callers through
 * AuthState. auth_token answers at once when the cached token is still usable, and fails with
 * SIGNIN_REQUIRED when no session is kept. Otherwise it starts one refresh, whose outcome every
 * caller who asks meanwhile shares. The request runs outside the lock, then settle takes the
 * answer back under the lock, checked against the generation that sign-in and sign-out bump, so an
 * answer for a replaced session is dropped. Expiry is tracked on both the wall clock and the
 * steady clock, and a token counts as usable only while both agree.
 */
#include "tasklark/auth/tokens.hpp"
#include "tasklark/net/form.hpp"

#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <vector>

namespace tasklark::auth {

using shell::fail;
using shell::Result;

std::uint64_t now_unix_secs() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before the epoch reads as 0 rather than wrapping.
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

std::uint64_t saturating_add(std::uint64_t now, std::uint64_t seconds) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // For example, now = max - 10 and seconds = 20 gives max instead of wrapping around to 9.
  return seconds > max - now ? max : now + seconds;
}

Result<void> check_tenant(std::string_view tenant) {
  // Only letters, digits, '-' and '.' pass, and the name cannot be "." or "..", so it stays one
  // path segment of the token and authorize addresses. "a-b.c" passes, while "a/b" and "" fail.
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
    // Unsendable failures are reported as network errors; every other kind is taken as a failure
    // reading the answer.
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
  // These two codes become SIGNIN_REQUIRED, which settle checks to drop the session. Every other
  // refusal shows its description, or its bare code if there is none.
  if (refused->error == "invalid_grant" || refused->error == "interaction_required")
    return fail(SIGNIN_REQUIRED);
  return fail(refused->error_description.value_or(refused->error));
}

void cache_token(AuthData& data, const AuthServices& services, std::string token,
                 std::uint64_t expires_in) {
  data.access_token = std::move(token);
  data.expires_at = saturating_add(services.now(), expires_in);
  const auto steady = services.steady_now();
  // Held at the clock's end instead of wrapping, as expires_at is.
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::time_point::max() - steady);
  // With far more room than needed, expires_in 3600 gives steady + 3600 s; only an expiry reaching
  // past the clock's end is held at max.
  data.usable_until = expires_in >= static_cast<std::uint64_t>(room.count())
                          ? std::chrono::steady_clock::time_point::max()
                          : steady + std::chrono::seconds(expires_in);
}

namespace {

bool usable(const AuthData& data, const AuthServices& services) {
  if (!data.access_token) return false;
  const auto margin = std::chrono::seconds(REFRESH_MARGIN_SECS);
  // Both clocks must leave more than REFRESH_MARGIN_SECS: the wall clock through expires_at, and
  // the steady clock through usable_until, which a change to the system clock does not move.
  return saturating_add(services.now(), REFRESH_MARGIN_SECS) < data.expires_at &&
         services.steady_now() < data.usable_until - margin;
}

// Takes the refresh's answer into the state, if the session it was made for is still the one
// signed in; answers what every waiter of the refresh gets.
Result<std::string> settle(AuthData& data, const AuthServices& services, const Session& asked,
                           std::uint64_t generation, Result<TokenResponse> granted) {
  if (data.generation != generation) {
    // Signed out or signed in anew meanwhile: this answer is for a session that is gone.
    if (usable(data, services)) return *data.access_token;
    return fail(SIGNIN_REQUIRED);
  }
  if (!granted) {
    // Only a refused grant clears the session and deletes the file, ignoring that save's error.
    // Network or other errors keep the session, so a later call retries.
    if (granted.error() == SIGNIN_REQUIRED) {
      data.session.reset();
      data.access_token.reset();
      ++data.generation;
      (void)services.file.save(std::nullopt);
    }
    return granted.take_error();
  }
  // A rotated refresh token enters the state only after it is saved. If the save fails, the error
  // is returned and the new access token is not cached either.
  if (granted->refresh_token) {
    Session rotated = asked;
    rotated.refresh_token = *granted->refresh_token;
    if (auto saved = services.file.save(rotated); !saved) return saved.take_error();
    data.session = std::move(rotated);
  }
  cache_token(data, services, granted->access_token, granted->expires_in);
  return granted->access_token;
}

}  // namespace

void auth_token(AuthState& state, const AuthServices& services, TokenAnswer answer,
                const RunApart& run_apart) {
  // Decisions made under the lock are carried out after it is released, so no answer runs while it
  // is held.
  std::optional<Result<std::string>> at_once;
  std::shared_ptr<Refresh> refresh;
  Session session;
  std::uint64_t generation = 0;
  {
    auto lock = state.lock();
    if (!lock) return answer(lock.take_error());
    AuthData& data = **lock;
    if (usable(data, services)) {
      at_once = Result<std::string>(*data.access_token);
    } else if (!data.session) {
      at_once = Result<std::string>(fail(SIGNIN_REQUIRED));
    } else if (data.refreshing) {
      data.refreshing->waiters.push_back(std::move(answer));
      return;
    } else {
      // The refresh keeps a copy of the session and the generation it was made for.
      refresh = data.refreshing = std::make_shared<Refresh>();
      refresh->waiters.push_back(std::move(answer));
      session = *data.session;
      generation = data.generation;
    }
  }
  if (at_once) return answer(*at_once);
  // state and services are captured by reference, so both must outlive the work that run_apart
  // runs.
  run_apart([&state, &services, refresh, session = std::move(session), generation] {
    auto granted = token_request(services, session.tenant_id,
                                 {{"client_id", session.client_id},
                                  {"grant_type", "refresh_token"},
                                  {"refresh_token", session.refresh_token},
                                  {"scope", session.scope + std::string(SCOPE_SUFFIX)}});
    std::optional<Result<std::string>> outcome;
    std::vector<TokenAnswer> waiters;
    {
      auto lock = state.lock();
      if (lock) {
        outcome = settle(**lock, services, session, generation, std::move(granted));
        // Cleared only when it still points at this refresh.
        if ((*lock)->refreshing == refresh) (*lock)->refreshing.reset();
        waiters = std::move(refresh->waiters);
      } else {
        // Nobody joins behind a poisoned lock, so the waiters are this refresh's alone.
        outcome = Result<std::string>(lock.take_error());
        waiters = std::move(refresh->waiters);
      }
    }
    // Every waiter, the first caller included, gets the same outcome, delivered outside the lock.
    for (const TokenAnswer& waiter : waiters) waiter(*outcome);
  });
}

Result<std::string> auth_token(AuthState& state, const AuthServices& services) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  // The work runs inline, so this call blocks through the network request. When another caller's
  // refresh is already in flight, get waits for that thread to answer.
  auth_token(
      state, services, [&answered](const Result<std::string>& got) { answered.set_value(got); },
      [](std::function<void()> work) { work(); });
  return answer.get();
}

Result<std::optional<Account>> auth_account(AuthState& state) {
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  if (!(*lock)->session) return std::optional<Account>{};
  // Returns a copy; no session gives an empty optional, not an error.
  return std::optional<Account>((*lock)->session->account);
}

Result<void> auth_sign_out(AuthState& state, const AuthServices& services) {
  auto lock = state.lock();
  if (!lock) return lock.take_error();
  (*lock)->session.reset();
  (*lock)->access_token.reset();
  // Bumping the generation makes any refresh in flight drop its answer in settle, and the file is
  // deleted while the lock is still held.
  ++(*lock)->generation;
  return services.file.save(std::nullopt);
}

}  // namespace tasklark::auth
