// The in-memory backend for host tests: the platform calls it records and answers.

#include <mutex>
#include <thread>

#include "fake.backend.hpp"

namespace tasklark::shell::fake::impl {

// Each call is logged before failures are checked, so a call that fails still appears in calls().
// A Failure applies when its op matches and its target is empty, which matches any target, or
// equal to this one. The first matching entry, in the order added, supplies the error.
Result<void> FakeBackend::record(std::string op, std::string target, json args) {
  std::lock_guard guard(mutex_);
  calls_.push_back(Call{op, target, std::move(args)});
  for (const Failure& f : failures_)
    if (f.op == op && (f.target.empty() || f.target == target)) return Error{f.error};
  return {};
}

// Returns the scale of the first monitor whose rectangle holds the point. A point on no monitor
// falls back to the primary's scale, and to 1 when no valid primary index is set.
double FakeBackend::scale_at(PhysicalPosition p) {
  std::lock_guard guard(mutex_);
  for (const Monitor& m : monitors_)
    if (contains(m, p)) return m.scale_factor;
  if (primary_ && *primary_ < monitors_.size()) return monitors_[*primary_].scale_factor;
  return 1;
}
// Uses the same lookup as scale_at, but yields nullopt when no monitor holds the point and no
// valid primary is set.
std::optional<Monitor> FakeBackend::monitor_at(PhysicalPosition p) {
  std::lock_guard guard(mutex_);
  for (const Monitor& m : monitors_)
    if (contains(m, p)) return m;
  if (primary_ && *primary_ < monitors_.size()) return monitors_[*primary_];
  return std::nullopt;
}

// The rectangle is half-open: the left and top edges belong to the monitor, the right and bottom
// edges do not. Example: a 1920x1080 monitor at (0,0) holds (1919, 1079) but not (1920, 0). The
// sizes are widened to std::int64_t before the addition.
bool FakeBackend::contains(const Monitor& m, PhysicalPosition p) {
  return p.x >= m.position.x && p.y >= m.position.y &&
         p.x < m.position.x + static_cast<std::int64_t>(m.size.width) &&
         p.y < m.position.y + static_cast<std::int64_t>(m.size.height);
}

// Backend

Result<int> FakeBackend::run_impl(App& target) {
  // Runs the test event loop on the calling thread, which becomes the main thread for
  // on_main_thread_impl. Tasks run one at a time in the order posted, outside the lock, so a task
  // may post more. The loop returns only when an exit status is set and the queue is empty, so
  // tasks posted before the exit still run.
  app = &target;
  main_ = std::this_thread::get_id();
  // If ready fails, no task runs and ready's error is returned in place of an exit status.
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
// The call is recorded first, and any failure injected for app:exit is ignored. The status is then
// set under the lock and the loop is woken, so exit takes effect even when a failure is injected.
void FakeBackend::exit_impl(int status) {
  (void)record("app:exit", "", {{"status", status}});
  std::lock_guard guard(mutex_);
  exit_status_ = status;
  queued_.notify_all();
}
// Appends under the lock and wakes run_impl's wait. Tasks run in the order they were posted.
void FakeBackend::post_impl(std::function<void()> task) {
  std::lock_guard guard(mutex_);
  tasks_.push_back(std::move(task));
  queued_.notify_all();
}

// A failure injected for window:create returns before any window exists. On success the window is
// stored under its label, replacing any earlier window in windows_ that had the same label.
Result<std::shared_ptr<detail::WindowCore>> FakeBackend::create_window_impl(
    App& target, const WindowSettings& settings) {
  app = &target;
  if (auto ok = record("window:create", settings.label, {{"url", settings.url}}); !ok)
    return ok.take_error();
  auto window = std::make_shared<FakeWindow>(*this, settings);
  windows_[settings.label] = window;
  return std::shared_ptr<detail::WindowCore>(window);
}
Result<std::vector<Monitor>> FakeBackend::monitors_impl() {
  if (auto ok = record("app:available_monitors", ""); !ok) return ok.take_error();
  std::lock_guard guard(mutex_);
  return monitors_;
}
Result<std::optional<Monitor>> FakeBackend::primary_monitor_impl() {
  if (auto ok = record("app:primary_monitor", ""); !ok) return ok.take_error();
  std::lock_guard guard(mutex_);
  if (primary_ && *primary_ < monitors_.size()) return std::optional(monitors_[*primary_]);
  return std::optional<Monitor>();
}

// The kinds table is indexed by the enum's integer value, so Item, Check and Separator must be 0,
// 1 and 2 in that order.
Result<void> FakeBackend::create_menu_item_impl(MenuItemData& item) {
  static constexpr const char* kinds[] = {"item", "check", "separator"};
  return record("menu_item:create", item.id,
                {{"kind", kinds[static_cast<int>(item.kind)]},
                 {"text", item.text},
                 {"enabled", item.enabled},
                 {"checked", item.checked}});
}
Result<void> FakeBackend::set_item_text_impl(MenuItemData& item, const std::string& text) {
  return record("menu_item:set_text", item.id, {{"text", text}});
}
Result<void> FakeBackend::set_item_enabled_impl(MenuItemData& item, bool enabled) {
  return record("menu_item:set_enabled", item.id, {{"enabled", enabled}});
}
Result<void> FakeBackend::set_item_checked_impl(MenuItemData& item, bool checked) {
  return record("menu_item:set_checked", item.id, {{"checked", checked}});
}
Result<void> FakeBackend::create_menu_impl(MenuData& menu) {
  json ids = json::array();
  for (const auto& item : menu.items) ids.push_back(item->id);
  return record("menu:create", "", {{"items", ids}});
}
Result<std::shared_ptr<detail::TrayCore>> FakeBackend::create_tray_impl(App& target,
                                                                        TrayIconSettings settings) {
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

// Only the item count and the anchor are recorded. The answer is the next queued choice, taken off
// the queue, or null when the queue is empty; a queued nullopt also answers null.
void FakeBackend::popup_menu_impl(detail::WindowCore& window, std::vector<detail::PopupItem> items,
                                  std::optional<detail::PopupAnchor> anchor, detail::Reply reply) {
  json args{{"entries", items.size()}};
  if (anchor) args["at"] = {anchor->x, anchor->y, anchor->width, anchor->height};
  if (auto ok = record("menu:popup", window.label(), std::move(args)); !ok)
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
void FakeBackend::clipboard_read_impl(detail::Reply reply) {
  if (auto ok = record("clipboard:read_text", ""); !ok) return reply(ok.take_error());
  std::lock_guard guard(mutex_);
  reply(json(clipboard_));
}
Result<void> FakeBackend::clipboard_write_impl(const std::string& text) {
  if (auto ok = record("clipboard:write_text", "", {{"text", text}}); !ok) return ok;
  std::lock_guard guard(mutex_);
  clipboard_ = text;
  return {};
}
// Answers with the path set through set_save_dialog_answer, or null. The answer is not consumed,
// so every dialog gets the same one until it is changed.
void FakeBackend::save_dialog_impl(detail::WindowCore& window, detail::SaveDialogOptions options,
                                   detail::Reply reply) {
  if (auto ok = record("dialog:save", window.label(),
                       {{"defaultPath", options.default_path.value_or("")}});
      !ok)
    return reply(ok.take_error());
  std::lock_guard guard(mutex_);
  reply(save_answer_ ? json(*save_answer_) : json(nullptr));
}
Result<void> FakeBackend::write_text_file_impl(const std::string& path,
                                               const std::string& contents) {
  if (auto ok = record("fs:write_text_file", path); !ok) return ok;
  std::lock_guard guard(mutex_);
  files_[path] = contents;
  return {};
}
// A shortcut already held by any label is refused, even when the same label asks again. On success
// the reply is {trigger: shortcut}. The call is recorded before the duplicate check, so refused
// attempts still appear in calls().
void FakeBackend::register_shortcut_impl(const std::string& label, const std::string& shortcut,
                                         detail::Reply reply) {
  if (auto ok = record("global_shortcut:register", label, {{"shortcut", shortcut}}); !ok)
    return reply(ok.take_error());
  {
    std::lock_guard guard(mutex_);
    if (shortcuts_.count(shortcut)) return reply(Error{shortcut + " is already registered"});
    shortcuts_[shortcut] = label;
  }
  reply(json{{"trigger", shortcut}});
}
// Erasing a shortcut that is not registered is not an error, and the label is not compared with
// the one that registered it.
Result<void> FakeBackend::unregister_shortcut_impl(const std::string& label,
                                                   const std::string& shortcut) {
  if (auto ok = record("global_shortcut:unregister", label, {{"shortcut", shortcut}}); !ok)
    return ok;
  std::lock_guard guard(mutex_);
  shortcuts_.erase(shortcut);
  return {};
}
// autostart_ is atomic, so the enable, disable and query calls touch it without taking mutex_.
Result<void> FakeBackend::autostart_enable_impl() {
  if (auto ok = record("autostart:enable", ""); !ok) return ok;
  autostart_ = true;
  return {};
}
Result<void> FakeBackend::autostart_disable_impl() {
  if (auto ok = record("autostart:disable", ""); !ok) return ok;
  autostart_ = false;
  return {};
}
Result<bool> FakeBackend::autostart_is_enabled_impl() {
  if (auto ok = record("autostart:is_enabled", ""); !ok) return ok.take_error();
  return autostart_.load();
}

}  // namespace tasklark::shell::fake::impl

namespace tasklark::shell::detail {
std::unique_ptr<Backend> make_backend() { return std::make_unique<fake::impl::FakeBackend>(); }
}  // namespace tasklark::shell::detail
