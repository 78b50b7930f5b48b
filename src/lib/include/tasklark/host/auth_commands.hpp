#pragma once
// The four sign-in commands on the runtime, and what they use from outside.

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

// The session file with the platform's protection, the HTTPS client with the build's trust, the
// identity login base of the build, the system clock. The browser is xdg-open.
auth::AuthServices default_auth_services();

// Handles `auth_token`, `auth_account`, `auth_sign_out` and `auth_sign_in` on the runtime; answers
// false for any other name.
bool invoke_auth_command(shell::App& app, std::string_view name, const nlohmann::json& args,
                         shell::Resolver resolver);

}  // namespace tasklark::host
