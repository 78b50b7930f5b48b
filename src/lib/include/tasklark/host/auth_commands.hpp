#pragma once
// The four sign-in commands on the runtime, and what they use from outside.

#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

#include "tasklark/auth/sign_in.hpp"
#include "tasklark/auth/tokens.hpp"
#include "tasklark/shell/app.hpp"

namespace tasklark::host {

// Registered by setup unless a test registered its own first.
struct AuthServicesState {
  auth::AuthServices services;
  auth::OpenBrowser open_browser = auth::open_in_browser;
};

// `auth_token`, `auth_account` and `auth_sign_out` wait their turn here, in order, instead of each
// holding a worker while it waits for the AuthState lock: one worker at a time runs them. None
// holds the lock across a request: a token refresh goes on apart from the queue. Registered by
// setup.
class AuthCommandQueue {
 public:
  void post(shell::App& app, std::function<void()> task);

 private:
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
};

// The session file with the platform's protection, the HTTPS client with the build's trust, the
// identity login base of the build, the system clock. The browser is xdg-open.
auth::AuthServices default_auth_services();

// Handles `auth_token`, `auth_account`, `auth_sign_out` and `auth_sign_in` on the runtime; answers
// false for any other name.
bool invoke_auth_command(shell::App& app, std::string_view name, const nlohmann::json& args,
                         shell::Resolver resolver);

}  // namespace tasklark::host
