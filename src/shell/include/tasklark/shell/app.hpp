#pragma once
// The application: builder, event loop, windows, monitors, menus, the notification-area icon,
// events, application states and the asynchronous runtime.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "tasklark/shell/context.hpp"
#include "tasklark/shell/menu.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/shell/tray.hpp"
#include "tasklark/shell/types.hpp"
#include "tasklark/shell/window.hpp"

namespace tasklark::shell {

namespace detail {
class Backend;
class Runtime;
struct ResolverState;
}  // namespace detail

// The one-time answer of a host command. Copies share one answer: the first resolve or reject
// counts, later ones are ignored. Any thread may answer. When the last copy goes away unanswered,
// the call is rejected, so the page never waits for an answer that cannot come.
class Resolver {
 public:
  explicit Resolver(std::shared_ptr<detail::ResolverState> state) : state_(std::move(state)) {}

  void resolve(nlohmann::json value) const;
  void reject(std::string error) const;
  bool answered() const;

 private:
  std::shared_ptr<detail::ResolverState> state_;
};

// Answers whether it handled the call: false leaves the resolver to the shell, which rejects the
// call with "Command {name} not found".
using CommandHandler = std::function<bool(App& app, const Window& caller, std::string name,
                                          nlohmann::json args, Resolver resolver)>;
using SetupHandler = std::function<Result<void>(App& app)>;
using WindowEventHandler =
    std::function<void(App& app, const Window& window, const WindowEvent& event)>;
// The program was started again on the same profile while this copy runs.
using SecondStartHandler = std::function<void(App& app)>;

using Facility =
    std::variant<facility::Autostart, facility::Dialogs, facility::FileAccess, facility::Clipboard,
                 facility::Process, facility::Updates, facility::GlobalShortcuts>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  // Facilities in the order they are registered.
  Builder& facility(Facility facility);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  // One copy per profile: a second start hands over to this one, which hears `handler`, and ends
  // with status 0; where it cannot reach this copy, it is refused in words.
  Builder& single_instance(SecondStartHandler handler);

  // Refuses an update endpoint that is not https when the update facility is registered, and fails
  // when the platform cannot start (no display).
  Result<std::unique_ptr<App>> build(Context context);

 private:
  std::vector<Facility> facilities_;
  CommandHandler command_;
  SetupHandler setup_;
  WindowEventHandler window_event_;
  SecondStartHandler second_start_;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop. When it is ready, creates the context's windows and runs the setup
  // routine. Answers the exit status after an exit request (the real backend ends the process
  // itself instead), or an error: "error encountered during setup hook: {text}" when setup failed,
  // or the platform's.
  Result<int> run();
  // Closes every window, removes the notification-area icons and ends the loop with this status.
  void exit(int status);

  const Context& context() const { return context_; }
  const std::vector<Facility>& facilities() const { return facilities_; }
  template <class F>
  bool has_facility() const {
    for (const Facility& f : facilities_)
      if (std::holds_alternative<F>(f)) return true;
    return false;
  }

  // Windows (main thread).
  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;
  Result<Window> create_window(WindowSettings settings);

  // Monitors (main thread).
  Result<std::optional<Monitor>> primary_monitor() const;
  Result<std::vector<Monitor>> available_monitors() const;
  // Whether the desktop lets the program place its windows, read where they are and keep them
  // above others: not under Wayland alone, where the compositor decides all three.
  bool places_windows() const;

  // Menus. Ids are free texts; separators have none.
  Result<MenuItem> create_menu_item(std::string id, std::string text, bool enabled);
  Result<MenuItem> create_check_item(std::string id, std::string text, bool enabled, bool checked);
  Result<MenuItem> create_separator();
  Result<Menu> create_menu(std::vector<MenuItem> items);

  // Notification-area icons (main thread). A second icon with a used id is refused.
  Result<TrayIcon> create_tray_icon(TrayIconSettings settings);
  std::optional<TrayIcon> tray_by_id(std::string_view id) const;
  std::vector<TrayIcon> tray_icons() const;
  Result<void> remove_tray_by_id(std::string_view id);

  // A message in a small window of its own, which the user dismisses (main thread).
  Result<void> show_message(std::string title, std::string text);

  // Events to the pages (any thread). The source the pages see is "" (the host).
  Result<void> emit(std::string name, nlohmann::json payload);
  Result<void> emit_to(std::string label, std::string name, nlohmann::json payload);

  // Application states by type. A second registration of a type keeps the first value; answers
  // whether this one was registered.
  template <class T, class... Args>
  bool manage(Args&&... args) {
    std::lock_guard guard(states_mutex_);
    auto [it, added] = states_.try_emplace(std::type_index(typeid(T)));
    if (added) it->second = std::make_shared<T>(std::forward<Args>(args)...);
    return added;
  }
  template <class T>
  T* try_state() const {
    std::lock_guard guard(states_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // The state, or the error "state {type} is not registered".
  template <class T>
  Result<std::reference_wrapper<T>> state() const {
    if (T* found = try_state<T>()) return std::ref(*found);
    return Error{std::string("state ") + typeid(T).name() + " is not registered"};
  }

  // The asynchronous runtime: `spawn` runs on a pool of worker threads, `spawn_blocking` on a
  // thread of its own for long waits; `run_on_main` queues work for the main thread.
  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);
  void run_on_main(std::function<void()> task);
  bool on_main_thread() const;

  // For backends and the bridge.
  detail::Backend& backend() const { return *backend_; }
  // Called by the backend on the main thread once the loop runs: windows from the context, then
  // setup.
  Result<void> ready();
  // A window's event: the shell's own page events, then the host's handler. For a close request,
  // answers whether the close goes ahead.
  bool window_event(const std::shared_ptr<detail::WindowCore>& core, const WindowEvent& event);
  // A page's call. `reply` gets the reply text on the main thread, exactly once.
  void page_message(const std::shared_ptr<detail::WindowCore>& caller, std::string_view origin,
                    std::string_view request, std::function<void(std::string)> reply);
  // Whether the builder asked for one copy per profile.
  bool single_instance() const { return bool(second_start_); }
  // Another start of the program on this profile handed over to this copy (main thread).
  void second_start();
  // Lets a new copy of the program take the profile while this one still runs (an update starts
  // its new program before it ends), and takes it back when that copy did not come up.
  void release_instance();
  void reclaim_instance();
  // The page of `label` registered `shortcut`, which was pressed or released.
  void shortcut_event(const std::string& label, const std::string& shortcut, bool pressed);
  void forget_window(const std::string& label);
  const CommandHandler& command_handler() const { return command_; }

 private:
  friend class Builder;
  App() = default;
  void deliver(const std::optional<std::string>& target, const std::string& name,
               const nlohmann::json& payload, const std::string& source);

  Context context_;
  std::vector<Facility> facilities_;
  CommandHandler command_;
  SetupHandler setup_;
  WindowEventHandler window_event_;
  SecondStartHandler second_start_;
  std::unique_ptr<detail::Backend> backend_;
  std::unique_ptr<detail::Runtime> runtime_;
  std::vector<std::shared_ptr<detail::WindowCore>> windows_;  // creation order
  std::vector<std::shared_ptr<detail::TrayCore>> trays_;
  mutable std::mutex states_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::string> picked_paths_;  // chosen in the save dialog; under states_mutex_
  friend class PageBridge;
};

}  // namespace tasklark::shell
