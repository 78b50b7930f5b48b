#pragma once

#include <string>

namespace tasklark::host {

// The signed-in person.
struct Account {
  std::string id;
  std::string name;
  std::string username;
};

// The stored sign-in, as kept in auth.json.
struct Session {
  std::string tenant_id;
  std::string client_id;
  std::string scope;
  std::string refresh_token;
  Account account;
};

}  // namespace tasklark::host
