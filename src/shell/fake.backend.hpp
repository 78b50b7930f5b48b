/*
 * Declares the in-memory backend for host tests. FakeBackend implements the platform Backend
 * interface by recording each call and answering from fields that tests set through the Controller
 * interface. Failures registered with fail make matching recorded calls return errors. FakeWindow
 * and FakeTray each hold a reference back to the backend, and keep their own state in public
 * fields that the backend can read or change. One mutex guards the containers shared by run_impl's
 * loop, posted tasks and the test controls, while three flags are atomics instead.
 */
#pragma once
// The in-memory backend's classes, shared by its platform calls, test controls, window and tray.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/detail/backend.hpp"
#include "tasklark/shell/fake.hpp"

namespace tasklark::shell::fake::impl {

using detail::MenuData;
using detail::MenuItemData;
using nlohmann::json;

class FakeBackend;

// Holds its state in model. fake_ refers to the backend that created the window, so that backend
// must outlive it.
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

  // Public so the backend can change it directly, as unfocus_all does.
  WindowModel model;

 private:
  FakeBackend& fake_;
};

// Keeps its settings in TrayCore and a reference to the backend, which must outlive the tray.
class FakeTray final : public detail::TrayCore {
 public:
  FakeTray(FakeBackend& backend, TrayIconSettings settings)
      : TrayCore(std::move(settings)), fake_(backend) {}
  Result<void> set_tooltip_impl(const std::string& tooltip) override;
  Result<void> set_icon_impl(const Icon& icon) override;
  Result<void> set_menu_impl(const std::optional<Menu>& menu) override;
  Result<void> set_visible_impl(bool visible) override;
  void remove_impl() override;
  bool in_notification_area_impl() override;

  bool visible = true;

 private:
  FakeBackend& fake_;
};

// One injected failure. op must equal the recorded op exactly, an empty target matches any target,
// and error is the message returned.
struct Failure {
  std::string op, error, target;
};

// Combines the platform side (Backend) and the test side (Controller) in one object, so the state
// a test sets is the same state the app reads.
class FakeBackend final : public detail::Backend, public Controller {
 public:
  // Set by run_impl and by each window or tray creation. start_again dereferences it, so it must
  // be set before that call.
  App* app = nullptr;

  // Records a platform call and answers the failure set for it, if any.
  Result<void> record(std::string op, std::string target, json args = json::object());

  double scale_at(PhysicalPosition p);
  std::optional<Monitor> monitor_at(PhysicalPosition p);
  // Clears the focused flag on every window registered in windows_.
  void unfocus_all() {
    for (auto& [label, window] : windows_) window->model.focused = false;
  }

  // Backend

  Result<int> run_impl(App& target) override;
  void exit_impl(int status) override;
  void release_instance_impl() override { (void)record("app:release_instance", ""); }
  void reclaim_instance_impl() override { (void)record("app:reclaim_instance", ""); }
  void post_impl(std::function<void()> task) override;
  // True only on the thread that last entered run_impl, or, before that, on the thread that
  // constructed the backend.
  bool on_main_thread_impl() const override { return std::this_thread::get_id() == main_; }

  Result<std::shared_ptr<detail::WindowCore>> create_window_impl(
      App& target, const WindowSettings& settings) override;
  Result<std::vector<Monitor>> monitors_impl() override;
  Result<std::optional<Monitor>> primary_monitor_impl() override;
  // Reports what tests set with set_places_windows; the default is true.
  bool places_windows_impl() const override { return places_windows_; }

  Result<void> create_menu_item_impl(MenuItemData& item) override;
  Result<void> set_item_text_impl(MenuItemData& item, const std::string& text) override;
  Result<void> set_item_enabled_impl(MenuItemData& item, bool enabled) override;
  Result<void> set_item_checked_impl(MenuItemData& item, bool checked) override;
  Result<void> create_menu_impl(MenuData& menu) override;
  Result<std::shared_ptr<detail::TrayCore>> create_tray_impl(App& target,
                                                             TrayIconSettings settings) override;

  void popup_menu_impl(detail::WindowCore& window, std::vector<detail::PopupItem> items,
                       std::optional<detail::PopupAnchor> anchor, detail::Reply reply) override;
  void clipboard_read_impl(detail::Reply reply) override;
  Result<void> clipboard_write_impl(const std::string& text) override;
  void save_dialog_impl(detail::WindowCore& window, detail::SaveDialogOptions options,
                        detail::Reply reply) override;
  Result<void> write_text_file_impl(const std::string& path, const std::string& contents) override;
  void register_shortcut_impl(const std::string& label, const std::string& shortcut,
                              detail::Reply reply) override;
  Result<void> unregister_shortcut_impl(const std::string& label,
                                        const std::string& shortcut) override;
  Result<void> autostart_enable_impl() override;
  Result<void> autostart_disable_impl() override;
  Result<bool> autostart_is_enabled_impl() override;
  Result<void> show_message_impl(const std::string& title, const std::string& text) override {
    return record("app:message", "", {{"title", title}, {"text", text}});
  }

  // Controller

  void fail(std::string op, std::string error, std::string target) override;
  void clear_failures() override;
  std::vector<Call> calls() const override;
  std::vector<Call> calls(const std::string& op) const override;
  void clear_calls() override;
  void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary) override;
  Result<void> start() override;
  std::size_t pump() override;
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
  std::optional<int> exit_status() const override;

  std::shared_ptr<FakeTray> tray(const std::string& id) const;
  std::shared_ptr<FakeWindow> window_core(const std::string& label) const;
  FakeWindow& existing(const std::string& label) const;

  void choose_menu_item(const std::string& tray_id, const std::string& item_id) override;
  void icon_event(const std::string& tray_id, IconEvent event) override;
  bool request_close(const std::string& label) override;
  void move_window(const std::string& label, PhysicalPosition position) override;
  void resize_window(const std::string& label, PhysicalSize size) override;
  void focus_window(const std::string& label, bool focused) override;
  void press_shortcut(const std::string& shortcut, bool pressed) override;
  // Forwards to second_start on the app recorded in app, which must not be null at that point.
  void start_again() override { app->second_start(); }
  void set_notification_area(bool present) override { notification_area_ = present; }
  void set_places_windows(bool places) override { places_windows_ = places; }
  bool notification_area() const { return notification_area_; }
  void queue_popup_choice(std::optional<std::string> id) override;
  void set_save_dialog_answer(std::optional<std::string> path) override;
  std::string page_call(const std::string& label, const std::string& request,
                        std::string origin) override;
  std::optional<WindowModel> window(const std::string& label) const override;
  std::string clipboard() const override;
  std::optional<std::string> file(const std::string& path) const override;
  bool autostart() const override { return autostart_; }
  std::vector<std::string> shortcuts() const override;
  bool tray_visible(const std::string& id) const override;

  // Erases the id from trays_, releasing the backend's shared_ptr to that tray.
  void forget_tray(const std::string& id) { trays_.erase(id); }

 private:
  static bool contains(const Monitor& m, PhysicalPosition p);

  // Declared mutable so that const Controller queries can lock it.
  mutable std::mutex mutex_;
  // Signalled by post_impl and exit_impl. run_impl waits on it until either a task or an exit
  // status is present.
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
  std::thread::id main_ = std::this_thread::get_id();
  // Every recorded call in order, including calls that returned an injected failure.
  std::vector<Call> calls_;
  std::vector<Failure> failures_;
  // Default setup: one 1920x1080 monitor at the origin with scale 1, which is also the primary at
  // index 0.
  std::vector<Monitor> monitors_{Monitor{"fake-1", {0, 0}, {1920, 1080}, 1}};
  // An index into monitors_. An index past the end is treated as no primary by every lookup here.
  std::optional<std::size_t> primary_ = 0;
  // Empty until exit_impl runs. run_impl returns it once the task queue is empty.
  std::optional<int> exit_status_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::map<std::string, std::shared_ptr<FakeTray>> trays_;
  // Consumed front first, one entry per popup. A nullopt entry answers null.
  std::deque<std::optional<std::string>> popup_choices_;
  std::optional<std::string> save_answer_;
  std::string clipboard_;
  std::map<std::string, std::string> files_;
  std::atomic<bool> autostart_{false};
  std::atomic<bool> notification_area_{true};
  std::atomic<bool> places_windows_{true};
  std::map<std::string, std::string> shortcuts_;  // shortcut -> label of the page
};

}  // namespace tasklark::shell::fake::impl
