#pragma once
// The signed-in person, the stored sign-in and the host's sign-in state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tasklark/shell/guarded.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

struct Account {
  std::string id;
  std::string name;
  std::string username;
  bool operator==(const Account&) const = default;
};

// The stored sign-in, as kept in auth.json (the refresh token here is always the clear one).
struct Session {
  std::string tenant_id;
  std::string client_id;
  std::string scope;
  std::string refresh_token;
  Account account;
  bool operator==(const Session&) const = default;
};

// An answer of `auth_token`: the access token or an error text.
using TokenAnswer = std::function<void(const shell::Result<std::string>&)>;

// The refresh under way, and everyone waiting for its outcome, in the order they asked.
struct Refresh {
  std::vector<TokenAnswer> waiters;
};

struct AuthData {
  std::optional<Session> session;
  std::optional<std::string> access_token;
  std::uint64_t expires_at = 0;  // Unix seconds; meaningful only with an access token
  // The same expiry on the monotonic clock: setting the wall clock back cannot stretch a token.
  std::chrono::steady_clock::time_point usable_until{};
  // Counts every change of `session` other than a refresh: a refresh started for an earlier
  // session must not write its answer over a later one.
  std::uint64_t generation = 0;
  std::shared_ptr<Refresh> refreshing{};
};

// Held only briefly, never across a request; waiters are served in the order they asked.
struct AuthState : shell::Guarded<AuthData> {
  using Guarded::Guarded;
};

}  // namespace tasklark::auth
