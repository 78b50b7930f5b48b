/*
 * Runs the four auth commands the shell hands in, answering each through its Resolver.
 * invoke_auth_command claims those names, sends sign-in to a spawned task of its own, and posts
 * the rest to AuthCommandQueue, which runs them one at a time in posting order; without a queue
 * state each command is spawned separately. Sign-in goes from its arguments to begin_sign_in, then
 * a blocking wait for the redirect, then focuses the main window and finishes the redemption on
 * another spawned task. The token command hands its refresh to spawn_blocking, so the queue is not
 * held up by the network.
 */
#include "tasklark/host/auth_commands.hpp"

#include <memory>

#include "tasklark/auth/sign_in.hpp"
#include "tasklark/host/build_settings.hpp"
#include "tasklark/host/command_args.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/states.hpp"

namespace tasklark::host {
namespace {

using nlohmann::json;

json account_json(const auth::Account& account) {
  return json{{"id", account.id}, {"name", account.name}, {"username", account.username}};
}

// The states every sign-in command takes; a missing one answers the shell's text.
struct AuthStates {
  AuthState* state = nullptr;
  const auth::AuthServices* services = nullptr;
  const auth::OpenBrowser* open_browser = nullptr;
};
// The pointers point into states the app keeps, so they stay valid only as long as those states
// do.
shell::Result<AuthStates> auth_states(shell::App& app) {
  auto state = app.state<AuthState>();
  if (!state) return state.take_error();
  auto services = app.state<AuthServicesState>();
  if (!services) return services.take_error();
  return AuthStates{&state->get(), &services->get().services, &services->get().open_browser};
}

void sign_in(shell::App& app, const json& args, const shell::Resolver& resolver) {
  auth::SignInRequest request;
  // Keys are read in the order tenantId, clientId, scope, and the first missing or non-string one
  // rejects the command.
  for (auto [key, target] :
       {std::pair{"tenantId", &request.tenant_id}, std::pair{"clientId", &request.client_id},
        std::pair{"scope", &request.scope}}) {
    auto value = string_arg(args, "auth_sign_in", key);
    if (!value) return resolver.reject(value.error());
    *target = std::move(*value);
  }
  auto states = auth_states(app);
  if (!states) return resolver.reject(states.error());
  auto begun = auth::begin_sign_in(std::move(request), *states->services, *states->open_browser);
  if (!begun) return resolver.reject(begun.error());
  auto pending = std::make_shared<auth::PendingSignIn>(std::move(*begun));
  // Up to five minutes of waiting for the browser: on a thread of its own, not a worker.
  app.spawn_blocking([&app, pending, states = *states, resolver] {
    auto redirect = auth::wait_for_redirect(std::move(pending->listener), pending->state);
    // The forward page is removed whether or not the redirect came.
    pending->page.remove();
    if (!redirect) return resolver.reject(redirect.error());
    // The browser came back: the program comes to the front before anything is checked.
    app.run_on_main([&app] {
      if (auto window = main_window(app)) (void)window->set_focus();
    });
    // Moved into a shared_ptr so the copyable task can still hand it to finish_sign_in by move.
    auto moved = std::make_shared<auth::Redirect>(std::move(*redirect));
    app.spawn([pending, moved, states, resolver] {
      auto account =
          auth::finish_sign_in(*states.state, *states.services, *pending, std::move(*moved));
      if (!account) return resolver.reject(account.error());
      resolver.resolve(account_json(*account));
    });
  });
}

void run(shell::App& app, std::string_view name, const json& args,
         const shell::Resolver& resolver) {
  if (name == "auth_sign_in") return sign_in(app, args, resolver);
  auto states = auth_states(app);
  if (!states) return resolver.reject(states.error());
  if (name == "auth_token") {
    // A refresh runs on a thread of its own; the queue goes on, and everyone who asks meanwhile
    // is answered with its outcome.
    return auth::auth_token(
        *states->state, *states->services,
        [resolver](const shell::Result<std::string>& token) {
          if (token) return resolver.resolve(*token);
          resolver.reject(token.error());
        },
        [&app](std::function<void()> work) { app.spawn_blocking(std::move(work)); });
  }
  if (name == "auth_account") {
    auto account = auth::auth_account(*states->state);
    if (!account) return resolver.reject(account.error());
    return resolver.resolve(*account ? account_json(**account) : json(nullptr));
  }
  // Only auth_sign_out reaches here, since invoke_auth_command passes no other name.
  auto signed_out = auth::auth_sign_out(*states->state, *states->services);
  if (!signed_out) return resolver.reject(signed_out.error());
  resolver.resolve(nullptr);
}

}  // namespace

void AuthCommandQueue::post(shell::App& app, std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    tasks_.push_back(std::move(task));
    // A drain already running will pick up the new task, so only the post that finds the queue
    // idle starts one.
    if (running_) return;
    running_ = true;
  }
  app.spawn([this] { drain(); });
}

void AuthCommandQueue::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard guard(mutex_);
      if (tasks_.empty()) {
        // running_ goes false under the same lock a post takes, so a task posted after this check
        // starts a new drain instead of being stranded.
        running_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock, so it can post to the queue without blocking on it.
    task();
  }
}

auth::AuthServices default_auth_services() {
  const BuildSettings& settings = build_settings();
  const net::Trust trust = settings.trust;
  // The session file seals with the platform protector, and the clock is the wall clock of
  // now_unix_secs.
  return auth::AuthServices{auth::SessionFile(auth::platform_protector()),
                            [trust](const net::Request& request) -> net::Outcome {
                              // A fresh client per request: nothing is shared between requests.
                              return net::Client(trust).send(request);
                            },
                            settings.identity_login_base, auth::now_unix_secs};
}

bool invoke_auth_command(shell::App& app, std::string_view name, const json& args,
                         shell::Resolver resolver) {
  // Any other name returns false with the resolver untouched, leaving the command to other
  // handlers.
  if (name != "auth_sign_in" && name != "auth_sign_out" && name != "auth_account" &&
      name != "auth_token")
    return false;
  // The name is copied into a string because the view may not outlive this call.
  auto task = [&app, name = std::string(name), args, resolver = std::move(resolver)] {
    run(app, name, args, resolver);
  };
  // The sign-in waits for the browser and redeems without the lock: it runs beside the queue.
  auto* queue = app.try_state<AuthCommandQueue>();
  if (name == "auth_sign_in" || !queue) {
    app.spawn(std::move(task));
  } else {
    queue->post(app, std::move(task));
  }
  return true;
}

}  // namespace tasklark::host
