#pragma once
// The signed-in person, the stored sign-in and the host's sign-in state.

#include <cstdint>
#include <optional>
#include <string>

#include "tasklark/shell/guarded.hpp"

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

struct AuthData {
  std::optional<Session> session;
  std::optional<std::string> access_token;
  std::uint64_t expires_at = 0;  // Unix seconds; meaningful only with an access token
};

// Waiters are served in the order they asked, so concurrent token requests share one refresh.
struct AuthState : shell::Guarded<AuthData> {
  using Guarded::Guarded;
};

}  // namespace tasklark::auth
