// The application: builder, loop, windows, menus, icons, events and the runtime.

#include "tasklark/shell/app.hpp"

#include <algorithm>

#include "internal.hpp"
#include "tasklark/shell/bridge.hpp"
#include "tasklark/shell/detail/backend.hpp"

namespace tasklark::shell {

namespace {
// Passed to detail::Runtime when an App is built.
constexpr unsigned kWorkers = 4;
constexpr const char* kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
}  // namespace

// Builder

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

// Each call appends a facility, while the handler setters below replace any handler set before.
Builder& Builder::facility(Facility facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  command_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHandler handler) {
  setup_ = std::move(handler);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_event_ = std::move(handler);
  return *this;
}
Builder& Builder::single_instance(SecondStartHandler handler) {
  second_start_ = std::move(handler);
  return *this;
}

// Checks the whole configuration before creating anything. Update endpoints are checked only when
// an Updates facility is present, and every window label and URL must be valid. The builder's
// facilities and handlers are then moved into the new App, leaving the builder's own copies
// moved-from. Building fails if no backend can be made.
Result<std::unique_ptr<App>> Builder::build(Context context) {
  const bool updates = std::any_of(facilities_.begin(), facilities_.end(), [](const Facility& f) {
    return std::holds_alternative<facility::Updates>(f);
  });
  if (updates) {
    for (const std::string& endpoint : context.updater.endpoints)
      if (endpoint.rfind("https://", 0) != 0) return Error{kInsecureEndpoint};
  }
  for (const WindowSettings& settings : context.windows) {
    if (!valid_label(settings.label)) return Error{"invalid window label `" + settings.label + "`"};
    if (auto url = page_url(settings.url); !url) return url.take_error();
  }
  std::unique_ptr<App> app(new App());
  app->context_ = std::move(context);
  app->facilities_ = std::move(facilities_);
  app->command_ = std::move(command_);
  app->setup_ = std::move(setup_);
  app->window_event_ = std::move(window_event_);
  app->second_start_ = std::move(second_start_);
  app->backend_ = detail::make_backend();
  if (!app->backend_) return Error{"no desktop backend is available"};
  // The runtime is made only after a backend exists, so a failed build starts no tasks.
  app->runtime_ = std::make_unique<detail::Runtime>(kWorkers);
  return app;
}

// App

App::~App() {
  // Tasks may still answer through the backend; stop them first.
  runtime_.reset();
}

// Returns the backend loop's status or error.
Result<int> App::run() { return backend_->run_impl(*this); }

// Creates the configured windows in order and stops at the first one that fails; then runs the
// setup hook.
Result<void> App::ready() {
  for (const WindowSettings& settings : context_.windows)
    if (auto window = create_window(settings); !window) return window.take_error();
  if (setup_) {
    // Error{""} is only a starting value. The hook's result or a std::exception's text replaces
    // it, and any other thrown type propagates.
    Result<void> done = Error{""};
    try {
      done = setup_(*this);
    } catch (const std::exception& e) {
      done = Error{e.what()};
    }
    if (!done) return Error{"error encountered during setup hook: " + done.error()};
  }
  return {};
}

void App::exit(int status) {
  // Called off the main thread, it reposts itself and returns at once, so the exit happens later
  // on the main thread.
  if (!on_main_thread()) {
    run_on_main([this, status] { exit(status); });
    return;
  }
  // Walks a copy of the list, so the loop does not depend on windows_ staying unchanged while
  // windows are destroyed; cores that are no longer alive are skipped.
  for (auto& core : std::vector(windows_)) {
    if (!core->alive()) continue;
    core->mark_destroyed();
    core->destroy_impl();
  }
  windows_.clear();
  for (auto& tray : trays_) tray->remove_impl();
  trays_.clear();
  // Windows and notification-area icons are gone before the backend is told to exit.
  backend_->exit_impl(status);
}

std::optional<Window> App::get_window(std::string_view label) const {
  // Only live cores count, so a destroyed core still held in windows_ is never returned.
  for (const auto& core : windows_)
    if (core->alive() && core->label() == label) return Window(core);
  return std::nullopt;
}

std::vector<Window> App::windows() const {
  std::vector<Window> all;
  for (const auto& core : windows_)
    if (core->alive()) all.emplace_back(core);
  return all;
}

// Checks run in this order: main thread, label, unique label, existing parent, URL, positive size.
// The stored URL is replaced by page_url's result.
Result<Window> App::create_window(WindowSettings settings) {
  if (!on_main_thread()) return Error{"windows are created on the main thread"};
  if (!valid_label(settings.label)) return Error{"invalid window label `" + settings.label + "`"};
  // get_window finds only live windows, so a label becomes free again once its window is no longer
  // alive.
  if (get_window(settings.label))
    return Error{"a window with the label `" + settings.label + "` already exists"};
  if (settings.parent && !get_window(*settings.parent))
    return Error{"parent window `" + *settings.parent + "` not found"};
  auto url = page_url(settings.url);
  if (!url) return url.take_error();
  settings.url = *url;
  if (!(settings.width > 0) || !(settings.height > 0))
    return Error{"a window size must be positive"};
  auto core = backend_->create_window_impl(*this, settings);
  if (!core) return core.take_error();
  // The backend's core is kept in windows_, and the returned Window shares it.
  windows_.push_back(*core);
  return Window(*core);
}

void App::forget_window(const std::string& label) {
  // Removes every entry with that label, whether alive or not.
  std::erase_if(windows_, [&](const auto& core) { return core->label() == label; });
}

Result<std::optional<Monitor>> App::primary_monitor() const {
  if (!on_main_thread()) return Error{"monitors are read on the main thread"};
  return backend_->primary_monitor_impl();
}

bool App::places_windows() const { return backend_->places_windows_impl(); }

Result<std::vector<Monitor>> App::available_monitors() const {
  if (!on_main_thread()) return Error{"monitors are read on the main thread"};
  return backend_->monitors_impl();
}

namespace {
// Fills shared item data that points back to the backend, lets the backend create its own part
// from it, and hands the data to MenuItem only if that succeeded.
Result<MenuItem> make_item(detail::Backend& backend, MenuItemKind kind, std::string id,
                           std::string text, bool enabled, bool checked) {
  auto data = std::make_shared<detail::MenuItemData>();
  data->backend = &backend;
  data->kind = kind;
  data->id = std::move(id);
  data->text = std::move(text);
  data->enabled = enabled;
  data->checked = checked;
  if (auto ok = backend.create_menu_item_impl(*data); !ok) return ok.take_error();
  return MenuItem(data);
}
}  // namespace

Result<MenuItem> App::create_menu_item(std::string id, std::string text, bool enabled) {
  return make_item(*backend_, MenuItemKind::Item, std::move(id), std::move(text), enabled, false);
}
Result<MenuItem> App::create_check_item(std::string id, std::string text, bool enabled,
                                        bool checked) {
  return make_item(*backend_, MenuItemKind::Check, std::move(id), std::move(text), enabled,
                   checked);
}
Result<MenuItem> App::create_separator() {
  // A separator carries an empty id and text.
  return make_item(*backend_, MenuItemKind::Separator, "", "", true, false);
}

Result<Menu> App::create_menu(std::vector<MenuItem> items) {
  auto data = std::make_shared<detail::MenuData>();
  // The menu keeps the items' shared data, not the MenuItem wrappers.
  for (const MenuItem& item : items) data->items.push_back(item.data());
  if (auto ok = backend_->create_menu_impl(*data); !ok) return ok.take_error();
  return Menu(data);
}

Result<TrayIcon> App::create_tray_icon(TrayIconSettings settings) {
  if (!on_main_thread()) return Error{"notification-area icons are made on the main thread"};
  if (settings.id.empty()) return Error{"a notification-area icon needs an id"};
  if (tray_by_id(settings.id))
    return Error{"a notification-area icon with the id `" + settings.id + "` already exists"};
  const Icon& icon = settings.icon;
  // The product is taken in std::size_t; a 16 by 16 icon needs exactly 1024 bytes, and a zero side
  // is refused.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return Error{"an icon needs width * height * 4 bytes of RGBA"};
  auto core = backend_->create_tray_impl(*this, std::move(settings));
  if (!core) return core.take_error();
  trays_.push_back(*core);
  return TrayIcon(*core);
}

std::optional<TrayIcon> App::tray_by_id(std::string_view id) const {
  // Ids are unique because create_tray_icon refuses duplicates, so the first match is the only
  // one.
  for (const auto& tray : trays_)
    if (tray->id() == id) return TrayIcon(tray);
  return std::nullopt;
}

std::vector<TrayIcon> App::tray_icons() const {
  std::vector<TrayIcon> all;
  for (const auto& tray : trays_) all.emplace_back(tray);
  return all;
}

Result<void> App::remove_tray_by_id(std::string_view id) {
  if (!on_main_thread()) return Error{"notification-area icons are removed on the main thread"};
  auto it =
      std::find_if(trays_.begin(), trays_.end(), [&](auto& tray) { return tray->id() == id; });
  if (it == trays_.end()) return Error{"notification-area icon not found"};
  (*it)->remove_impl();
  trays_.erase(it);
  return {};
}

Result<void> App::emit(std::string name, nlohmann::json payload) {
  if (name.empty()) return Error{"an event needs a name"};
  // No target means every live window receives the event, with an empty source.
  deliver(std::nullopt, name, payload, "");
  return {};
}

Result<void> App::emit_to(std::string label, std::string name, nlohmann::json payload) {
  if (name.empty()) return Error{"an event needs a name"};
  // The label is not checked; if no live window has it, no script runs.
  deliver(label, name, payload, "");
  return {};
}

// Off the main thread the call is reposted with copies of its arguments. On the main thread a
// single script from dispatch_script runs in each live window, or only in windows whose label
// equals target.
void App::deliver(const std::optional<std::string>& target, const std::string& name,
                  const nlohmann::json& payload, const std::string& source) {
  if (!on_main_thread()) {
    run_on_main([this, target, name, payload, source] { deliver(target, name, payload, source); });
    return;
  }
  const std::string script = dispatch_script(name, payload, source);
  // Iterates a copy, so scripts running here do not invalidate the loop.
  for (const auto& core : std::vector(windows_))
    if (core->alive() && (!target || core->label() == *target)) core->run_script_impl(script);
}

// Reports move, resize and focus to the window's own page, then gives the event to the user
// handler. For a close request, if the handler sets the flag, the window stays and false is
// returned. Otherwise the window is destroyed and dropped from the list, the handler sees
// Destroyed, and true is returned. For any other event the result is true.
bool App::window_event(const std::shared_ptr<detail::WindowCore>& core, const WindowEvent& event) {
  const std::string& label = core->label();
  if (const auto* moved = std::get_if<Moved>(&event))
    deliver(label, "shell://window-moved",
            {{"label", label}, {"x", moved->position.x}, {"y", moved->position.y}}, "");
  else if (const auto* resized = std::get_if<Resized>(&event))
    deliver(label, "shell://window-resized",
            {{"label", label}, {"width", resized->size.width}, {"height", resized->size.height}},
            "");
  else if (const auto* focused = std::get_if<Focused>(&event))
    deliver(label, "shell://window-focus", {{"label", label}, {"focused", focused->focused}}, "");

  bool prevented = false;
  const WindowEvent* handed = &event;
  // A fresh CloseRequested is built so the handler's answer lands in the local prevented, whatever
  // pointer the incoming event held.
  WindowEvent request = CloseRequested{&prevented};
  if (std::holds_alternative<CloseRequested>(event)) handed = &request;
  if (window_event_) window_event_(*this, Window(core), *handed);
  if (!std::holds_alternative<CloseRequested>(event) || prevented) return !prevented;

  // The core is marked destroyed before the backend destroys it and before the label is dropped
  // from the list.
  core->mark_destroyed();
  core->destroy_impl();
  forget_window(label);
  // The Destroyed event still carries a Window built from the core after it has left windows_.
  if (window_event_) window_event_(*this, Window(core), WindowEvent{Destroyed{}});
  return true;
}

void App::shortcut_event(const std::string& label, const std::string& shortcut, bool pressed) {
  // Only the window with this label receives the shortcut, as "Pressed" or "Released".
  deliver(label, "shell://shortcut",
          {{"shortcut", shortcut}, {"state", pressed ? "Pressed" : "Released"}}, "");
}

Result<void> App::show_message(std::string title, std::string text) {
  if (!on_main_thread()) return Error{"messages are shown on the main thread"};
  return backend_->show_message_impl(title, text);
}

void App::second_start() {
  // Reposts itself from other threads; the handler runs only on the main thread, and only if one
  // was set.
  if (!on_main_thread()) {
    run_on_main([this] { second_start(); });
    return;
  }
  if (second_start_) second_start_(*this);
}

void App::release_instance() {
  // Does nothing unless single_instance() holds; reclaim_instance below follows the same rule.
  if (single_instance()) backend_->release_instance_impl();
}
void App::reclaim_instance() {
  if (single_instance()) backend_->reclaim_instance_impl();
}

// Tasks go to the runtime's workers, while run_on_main posts to the backend's main loop.
void App::spawn(std::function<void()> task) { runtime_->spawn(std::move(task)); }
void App::spawn_blocking(std::function<void()> task) { runtime_->spawn_blocking(std::move(task)); }
void App::run_on_main(std::function<void()> task) { backend_->post_impl(std::move(task)); }
bool App::on_main_thread() const { return backend_->on_main_thread_impl(); }

}  // namespace tasklark::shell
