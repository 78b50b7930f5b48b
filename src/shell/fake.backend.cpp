// The in-memory backend for host tests.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/detail/backend.hpp"
#include "tasklark/shell/fake.hpp"

namespace tasklark::shell::fake {

namespace {

using detail::MenuData;
using detail::MenuItemData;
using nlohmann::json;

class FakeBackend;

class FakeWindow final : public detail::WindowCore {
 public:
  FakeWindow(FakeBackend& backend, const WindowSettings& settings);

  Result<bool> is_visible_impl() override;
  Result<bool> is_focused_impl() override;
  Result<void> show_impl() override;
  Result<void> hide_impl() override;
  Result<void> set_focus_impl() override;
  Result<void> center_impl() override;
  Result<void> set_position_impl(PhysicalPosition position) override;
  Result<void> set_size_impl(PhysicalSize size) override;
  Result<PhysicalPosition> inner_position_impl() override;
  Result<PhysicalPosition> outer_position_impl() override;
  Result<PhysicalSize> inner_size_impl() override;
  Result<PhysicalSize> outer_size_impl() override;
  Result<double> scale_factor_impl() override;
  Result<void> set_always_on_top_impl(bool value) override;
  Result<void> set_skip_taskbar_impl(bool skip) override;
  Result<void> start_dragging_impl() override;
  Result<std::optional<Monitor>> current_monitor_impl() override;
  Result<void> close_impl() override;
  void destroy_impl() override;
  void run_script_impl(const std::string& script) override;
  Result<void> evaluate_impl(std::string body,
                             std::function<void(Result<nlohmann::json>)> done) override;

  WindowModel model;

 private:
  FakeBackend& fake_;
};

class FakeTray final : public detail::TrayCore {
 public:
  FakeTray(FakeBackend& backend, TrayIconSettings settings)
      : TrayCore(std::move(settings)), fake_(backend) {}
  Result<void> set_tooltip_impl(const std::string& tooltip) override;
  Result<void> set_icon_impl(const Icon& icon) override;
  Result<void> set_menu_impl(const std::optional<Menu>& menu) override;
  Result<void> set_visible_impl(bool visible) override;
  void remove_impl() override;

  bool visible = true;

 private:
  FakeBackend& fake_;
};

struct Failure {
  std::string op, error, target;
};

class FakeBackend final : public detail::Backend, public Controller {
 public:
  App* app = nullptr;

  // Records a platform call and answers the failure set for it, if any.
  Result<void> record(std::string op, std::string target, json args = json::object()) {
    std::lock_guard guard(mutex_);
    calls_.push_back(Call{op, target, std::move(args)});
    for (const Failure& f : failures_)
      if (f.op == op && (f.target.empty() || f.target == target)) return Error{f.error};
    return {};
  }

  double scale_at(PhysicalPosition p) {
    std::lock_guard guard(mutex_);
    for (const Monitor& m : monitors_)
      if (contains(m, p)) return m.scale_factor;
    if (primary_ && *primary_ < monitors_.size()) return monitors_[*primary_].scale_factor;
    return 1;
  }
  std::optional<Monitor> monitor_at(PhysicalPosition p) {
    std::lock_guard guard(mutex_);
    for (const Monitor& m : monitors_)
      if (contains(m, p)) return m;
    if (primary_ && *primary_ < monitors_.size()) return monitors_[*primary_];
    return std::nullopt;
  }
  void unfocus_all() {
    for (auto& [label, window] : windows_) window->model.focused = false;
  }

  // Backend

  Result<int> run_impl(App& target) override {
    app = &target;
    main_ = std::this_thread::get_id();
    if (auto ok = target.ready(); !ok) return ok.take_error();
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock guard(mutex_);
        queued_.wait(guard, [&] { return exit_status_ || !tasks_.empty(); });
        if (tasks_.empty()) return *exit_status_;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  void exit_impl(int status) override {
    (void)record("app:exit", "", {{"status", status}});
    std::lock_guard guard(mutex_);
    exit_status_ = status;
    queued_.notify_all();
  }
  void post_impl(std::function<void()> task) override {
    std::lock_guard guard(mutex_);
    tasks_.push_back(std::move(task));
    queued_.notify_all();
  }
  bool on_main_thread_impl() const override { return std::this_thread::get_id() == main_; }

  Result<std::shared_ptr<detail::WindowCore>> create_window_impl(
      App& target, const WindowSettings& settings) override {
    app = &target;
    if (auto ok = record("window:create", settings.label, {{"url", settings.url}}); !ok)
      return ok.take_error();
    auto window = std::make_shared<FakeWindow>(*this, settings);
    windows_[settings.label] = window;
    return std::shared_ptr<detail::WindowCore>(window);
  }
  Result<std::vector<Monitor>> monitors_impl() override {
    if (auto ok = record("app:available_monitors", ""); !ok) return ok.take_error();
    std::lock_guard guard(mutex_);
    return monitors_;
  }
  Result<std::optional<Monitor>> primary_monitor_impl() override {
    if (auto ok = record("app:primary_monitor", ""); !ok) return ok.take_error();
    std::lock_guard guard(mutex_);
    if (primary_ && *primary_ < monitors_.size()) return std::optional(monitors_[*primary_]);
    return std::optional<Monitor>();
  }

  Result<void> create_menu_item_impl(MenuItemData& item) override {
    static constexpr const char* kinds[] = {"item", "check", "separator"};
    return record("menu_item:create", item.id,
                  {{"kind", kinds[static_cast<int>(item.kind)]},
                   {"text", item.text},
                   {"enabled", item.enabled},
                   {"checked", item.checked}});
  }
  Result<void> set_item_text_impl(MenuItemData& item, const std::string& text) override {
    return record("menu_item:set_text", item.id, {{"text", text}});
  }
  Result<void> set_item_enabled_impl(MenuItemData& item, bool enabled) override {
    return record("menu_item:set_enabled", item.id, {{"enabled", enabled}});
  }
  Result<void> set_item_checked_impl(MenuItemData& item, bool checked) override {
    return record("menu_item:set_checked", item.id, {{"checked", checked}});
  }
  Result<void> create_menu_impl(MenuData& menu) override {
    json ids = json::array();
    for (const auto& item : menu.items) ids.push_back(item->id);
    return record("menu:create", "", {{"items", ids}});
  }
  Result<std::shared_ptr<detail::TrayCore>> create_tray_impl(App& target,
                                                             TrayIconSettings settings) override {
    app = &target;
    if (auto ok = record("tray:create", settings.id,
                         {{"tooltip", settings.tooltip},
                          {"width", settings.icon.width},
                          {"height", settings.icon.height},
                          {"menu", settings.menu.has_value()}});
        !ok)
      return ok.take_error();
    auto tray = std::make_shared<FakeTray>(*this, std::move(settings));
    trays_[tray->id()] = tray;
    return std::shared_ptr<detail::TrayCore>(tray);
  }

  void popup_menu_impl(detail::WindowCore& window, std::vector<detail::PopupItem> items,
                       detail::Reply reply) override {
    if (auto ok = record("menu:popup", window.label(), {{"entries", items.size()}}); !ok)
      return reply(ok.take_error());
    std::optional<std::string> choice;
    {
      std::lock_guard guard(mutex_);
      if (!popup_choices_.empty()) {
        choice = popup_choices_.front();
        popup_choices_.pop_front();
      }
    }
    reply(choice ? json(*choice) : json(nullptr));
  }
  void clipboard_read_impl(detail::Reply reply) override {
    if (auto ok = record("clipboard:read_text", ""); !ok) return reply(ok.take_error());
    std::lock_guard guard(mutex_);
    reply(json(clipboard_));
  }
  Result<void> clipboard_write_impl(const std::string& text) override {
    if (auto ok = record("clipboard:write_text", "", {{"text", text}}); !ok) return ok;
    std::lock_guard guard(mutex_);
    clipboard_ = text;
    return {};
  }
  void save_dialog_impl(detail::WindowCore& window, detail::SaveDialogOptions options,
                        detail::Reply reply) override {
    if (auto ok = record("dialog:save", window.label(),
                         {{"defaultPath", options.default_path.value_or("")}});
        !ok)
      return reply(ok.take_error());
    std::lock_guard guard(mutex_);
    reply(save_answer_ ? json(*save_answer_) : json(nullptr));
  }
  Result<void> write_text_file_impl(const std::string& path, const std::string& contents) override {
    if (auto ok = record("fs:write_text_file", path); !ok) return ok;
    std::lock_guard guard(mutex_);
    files_[path] = contents;
    return {};
  }
  Result<void> register_shortcut_impl(const std::string& label,
                                      const std::string& shortcut) override {
    if (auto ok = record("global_shortcut:register", label, {{"shortcut", shortcut}}); !ok)
      return ok;
    std::lock_guard guard(mutex_);
    if (shortcuts_.count(shortcut)) return Error{shortcut + " is already registered"};
    shortcuts_[shortcut] = label;
    return {};
  }
  Result<void> unregister_shortcut_impl(const std::string& label,
                                        const std::string& shortcut) override {
    if (auto ok = record("global_shortcut:unregister", label, {{"shortcut", shortcut}}); !ok)
      return ok;
    std::lock_guard guard(mutex_);
    shortcuts_.erase(shortcut);
    return {};
  }
  Result<void> autostart_enable_impl() override {
    if (auto ok = record("autostart:enable", ""); !ok) return ok;
    autostart_ = true;
    return {};
  }
  Result<void> autostart_disable_impl() override {
    if (auto ok = record("autostart:disable", ""); !ok) return ok;
    autostart_ = false;
    return {};
  }
  Result<bool> autostart_is_enabled_impl() override {
    if (auto ok = record("autostart:is_enabled", ""); !ok) return ok.take_error();
    return autostart_.load();
  }

  // Controller

  void fail(std::string op, std::string error, std::string target) override {
    std::lock_guard guard(mutex_);
    failures_.push_back(Failure{std::move(op), std::move(error), std::move(target)});
  }
  void clear_failures() override {
    std::lock_guard guard(mutex_);
    failures_.clear();
  }
  std::vector<Call> calls() const override {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  std::vector<Call> calls(const std::string& op) const override {
    std::lock_guard guard(mutex_);
    std::vector<Call> matching;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
                 [&](const Call& c) { return c.op == op; });
    return matching;
  }
  void clear_calls() override {
    std::lock_guard guard(mutex_);
    calls_.clear();
  }
  void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary) override {
    std::lock_guard guard(mutex_);
    monitors_ = std::move(monitors);
    primary_ = primary;
  }
  Result<void> start() override {
    main_ = std::this_thread::get_id();
    return app->ready();
  }
  std::size_t pump() override {
    main_ = std::this_thread::get_id();
    std::size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard guard(mutex_);
        if (tasks_.empty()) return ran;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      ++ran;
    }
  }
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      pump();
      if (done()) return true;
      std::unique_lock guard(mutex_);
      if (!queued_.wait_until(guard, deadline, [&] { return !tasks_.empty(); })) {
        guard.unlock();
        pump();
        return done();
      }
    }
  }
  std::optional<int> exit_status() const override {
    std::lock_guard guard(mutex_);
    return exit_status_;
  }

  std::shared_ptr<FakeTray> tray(const std::string& id) const {
    auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second;
  }
  std::shared_ptr<FakeWindow> window_core(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() || !it->second->alive() ? nullptr : it->second;
  }
  FakeWindow& existing(const std::string& label) const {
    auto window = window_core(label);
    if (!window) throw std::invalid_argument("no fake window " + label);
    return *window;
  }

  void choose_menu_item(const std::string& tray_id, const std::string& item_id) override {
    auto found = tray(tray_id);
    if (found && found->settings().on_menu_event)
      found->settings().on_menu_event(*app, MenuEvent{item_id});
  }
  void icon_event(const std::string& tray_id, IconEvent event) override {
    auto found = tray(tray_id);
    if (!found) return;
    event.id = tray_id;
    if (found->settings().on_icon_event) found->settings().on_icon_event(*app, event);
    const bool release = event.kind == IconEventKind::Click && event.state == ButtonState::Up;
    if (release && (event.button == MouseButton::Right ||
                    (event.button == MouseButton::Left && found->settings().menu_on_left_click)))
      (void)record("tray:show_menu", tray_id);
  }
  bool request_close(const std::string& label) override {
    bool unused = false;
    auto window = window_core(label);
    if (!window) return false;
    return app->window_event(window, CloseRequested{&unused});
  }
  void move_window(const std::string& label, PhysicalPosition position) override {
    FakeWindow& window = existing(label);
    window.model.position = position;
    app->window_event(window_core(label), Moved{position});
  }
  void resize_window(const std::string& label, PhysicalSize size) override {
    FakeWindow& window = existing(label);
    window.model.size = size;
    app->window_event(window_core(label), Resized{size});
  }
  void focus_window(const std::string& label, bool focused) override {
    FakeWindow& window = existing(label);
    if (focused) unfocus_all();
    window.model.focused = focused;
    app->window_event(window_core(label), Focused{focused});
  }
  void press_shortcut(const std::string& shortcut, bool pressed) override {
    std::string label;
    {
      std::lock_guard guard(mutex_);
      auto it = shortcuts_.find(shortcut);
      if (it == shortcuts_.end()) return;
      label = it->second;
    }
    app->shortcut_event(label, shortcut, pressed);
  }
  void queue_popup_choice(std::optional<std::string> id) override {
    std::lock_guard guard(mutex_);
    popup_choices_.push_back(std::move(id));
  }
  void set_save_dialog_answer(std::optional<std::string> path) override {
    std::lock_guard guard(mutex_);
    save_answer_ = std::move(path);
  }
  std::string page_call(const std::string& label, const std::string& request,
                        std::string origin) override {
    auto window = window_core(label);
    if (!window) throw std::invalid_argument("no fake window " + label);
    auto reply = std::make_shared<std::optional<std::string>>();
    app->page_message(window, origin, request, [reply](std::string text) { *reply = text; });
    pump_until([&] { return reply->has_value(); }, std::chrono::seconds(5));
    return reply->value_or("");
  }
  std::optional<WindowModel> window(const std::string& label) const override {
    auto found = window_core(label);
    if (!found) return std::nullopt;
    return found->model;
  }
  std::string clipboard() const override {
    std::lock_guard guard(mutex_);
    return clipboard_;
  }
  std::optional<std::string> file(const std::string& path) const override {
    std::lock_guard guard(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? std::nullopt : std::optional(it->second);
  }
  bool autostart() const override { return autostart_; }
  std::vector<std::string> shortcuts() const override {
    std::lock_guard guard(mutex_);
    std::vector<std::string> all;
    for (const auto& [shortcut, label] : shortcuts_) all.push_back(shortcut);
    return all;
  }
  bool tray_visible(const std::string& id) const override {
    auto found = tray(id);
    return found && found->visible;
  }

  void forget_tray(const std::string& id) { trays_.erase(id); }

 private:
  static bool contains(const Monitor& m, PhysicalPosition p) {
    return p.x >= m.position.x && p.y >= m.position.y &&
           p.x < m.position.x + static_cast<std::int64_t>(m.size.width) &&
           p.y < m.position.y + static_cast<std::int64_t>(m.size.height);
  }

  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
  std::thread::id main_ = std::this_thread::get_id();
  std::vector<Call> calls_;
  std::vector<Failure> failures_;
  std::vector<Monitor> monitors_{Monitor{"fake-1", {0, 0}, {1920, 1080}, 1}};
  std::optional<std::size_t> primary_ = 0;
  std::optional<int> exit_status_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::map<std::string, std::shared_ptr<FakeTray>> trays_;
  std::deque<std::optional<std::string>> popup_choices_;
  std::optional<std::string> save_answer_;
  std::string clipboard_;
  std::map<std::string, std::string> files_;
  std::atomic<bool> autostart_{false};
  std::map<std::string, std::string> shortcuts_;  // shortcut -> label of the page
};

// FakeWindow

FakeWindow::FakeWindow(FakeBackend& backend, const WindowSettings& settings)
    : WindowCore(backend, settings), fake_(backend) {
  model.settings = settings;
  model.visible = settings.visible;
  model.always_on_top = settings.always_on_top;
  model.skip_taskbar = settings.skip_taskbar;
  const double scale = backend.scale_at({0, 0});
  model.size = {static_cast<std::uint32_t>(settings.width * scale + 0.5),
                static_cast<std::uint32_t>(settings.height * scale + 0.5)};
  if (settings.center) (void)center_impl();
}

#define TASKLARK_FAKE_RECORD(op, ...)                                        \
  if (auto ok = fake_.record(op, label() __VA_OPT__(, ) __VA_ARGS__); !ok) { \
    return ok.take_error();                                                  \
  }

Result<bool> FakeWindow::is_visible_impl() {
  TASKLARK_FAKE_RECORD("window:is_visible");
  return model.visible;
}
Result<bool> FakeWindow::is_focused_impl() {
  TASKLARK_FAKE_RECORD("window:is_focused");
  return model.focused;
}
Result<void> FakeWindow::show_impl() {
  TASKLARK_FAKE_RECORD("window:show");
  model.visible = true;
  return {};
}
Result<void> FakeWindow::hide_impl() {
  TASKLARK_FAKE_RECORD("window:hide");
  model.visible = false;
  model.focused = false;
  return {};
}
Result<void> FakeWindow::set_focus_impl() {
  TASKLARK_FAKE_RECORD("window:set_focus");
  fake_.unfocus_all();
  model.focused = true;
  return {};
}
Result<void> FakeWindow::center_impl() {
  TASKLARK_FAKE_RECORD("window:center");
  if (auto monitor = fake_.monitor_at(model.position)) {
    model.position = {monitor->position.x + (static_cast<std::int32_t>(monitor->size.width) -
                                             static_cast<std::int32_t>(model.size.width)) /
                                                2,
                      monitor->position.y + (static_cast<std::int32_t>(monitor->size.height) -
                                             static_cast<std::int32_t>(model.size.height)) /
                                                2};
  }
  return {};
}
Result<void> FakeWindow::set_position_impl(PhysicalPosition position) {
  TASKLARK_FAKE_RECORD("window:set_position", {{"x", position.x}, {"y", position.y}});
  model.position = position;
  return {};
}
Result<void> FakeWindow::set_size_impl(PhysicalSize size) {
  TASKLARK_FAKE_RECORD("window:set_size", {{"width", size.width}, {"height", size.height}});
  model.size = size;
  return {};
}
Result<PhysicalPosition> FakeWindow::inner_position_impl() {
  TASKLARK_FAKE_RECORD("window:inner_position");
  return model.position;
}
Result<PhysicalPosition> FakeWindow::outer_position_impl() {
  TASKLARK_FAKE_RECORD("window:outer_position");
  return model.position;
}
Result<PhysicalSize> FakeWindow::inner_size_impl() {
  TASKLARK_FAKE_RECORD("window:inner_size");
  return model.size;
}
Result<PhysicalSize> FakeWindow::outer_size_impl() {
  TASKLARK_FAKE_RECORD("window:outer_size");
  return model.size;
}
Result<double> FakeWindow::scale_factor_impl() {
  TASKLARK_FAKE_RECORD("window:scale_factor");
  return fake_.scale_at(model.position);
}
Result<void> FakeWindow::set_always_on_top_impl(bool value) {
  TASKLARK_FAKE_RECORD("window:set_always_on_top", {{"value", value}});
  model.always_on_top = value;
  return {};
}
Result<void> FakeWindow::set_skip_taskbar_impl(bool skip) {
  TASKLARK_FAKE_RECORD("window:set_skip_taskbar", {{"skip", skip}});
  model.skip_taskbar = skip;
  return {};
}
Result<void> FakeWindow::start_dragging_impl() {
  TASKLARK_FAKE_RECORD("window:start_dragging");
  return {};
}
Result<std::optional<Monitor>> FakeWindow::current_monitor_impl() {
  TASKLARK_FAKE_RECORD("window:current_monitor");
  return fake_.monitor_at(model.position);
}
Result<void> FakeWindow::close_impl() {
  TASKLARK_FAKE_RECORD("window:close");
  App* app = fake_.app;
  const std::string target = label();
  app->run_on_main([this, app, target] {
    if (auto self = fake_.window_core(target)) {
      bool unused = false;
      app->window_event(self, CloseRequested{&unused});
    }
  });
  return {};
}
void FakeWindow::destroy_impl() { (void)fake_.record("window:destroy", label()); }

void FakeWindow::run_script_impl(const std::string& script) {
  // The script is the dispatch call; keep its event for tests to read.
  const auto open = script.find("dispatch(");
  const auto close = script.rfind(");void 0");
  if (open == std::string::npos || close == std::string::npos) return;
  const std::size_t start = open + 9;
  json event = json::parse(script.substr(start, close - start), nullptr, false);
  if (!event.is_discarded()) model.events.push_back(std::move(event));
}

Result<void> FakeWindow::evaluate_impl(std::string body, std::function<void(Result<json>)> done) {
  (void)fake_.record("window:evaluate", label(), {{"body", std::move(body)}});
  done(Error{"the fake backend runs no page"});
  return {};
}

#undef TASKLARK_FAKE_RECORD

// FakeTray

Result<void> FakeTray::set_tooltip_impl(const std::string& tooltip) {
  return fake_.record("tray:set_tooltip", id(), {{"tooltip", tooltip}});
}
Result<void> FakeTray::set_icon_impl(const Icon& icon) {
  return fake_.record("tray:set_icon", id(), {{"width", icon.width}, {"height", icon.height}});
}
Result<void> FakeTray::set_menu_impl(const std::optional<Menu>& menu) {
  return fake_.record("tray:set_menu", id(), {{"menu", menu.has_value()}});
}
Result<void> FakeTray::set_visible_impl(bool value) {
  if (auto ok = fake_.record("tray:set_visible", id(), {{"visible", value}}); !ok) return ok;
  visible = value;
  return {};
}
void FakeTray::remove_impl() {
  (void)fake_.record("tray:remove", id());
  fake_.forget_tray(id());
}

}  // namespace

Controller& controller(App& app) {
  auto* backend = dynamic_cast<FakeBackend*>(&app.backend());
  if (!backend) throw std::logic_error("the application was not built with the fake backend");
  backend->app = &app;
  return *backend;
}

}  // namespace tasklark::shell::fake

namespace tasklark::shell::detail {
std::unique_ptr<Backend> make_backend() { return std::make_unique<fake::FakeBackend>(); }
}  // namespace tasklark::shell::detail
