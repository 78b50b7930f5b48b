// The in-memory backend's test controls: failures, recorded calls, the main loop and user actions.

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fake.backend.hpp"

namespace tasklark::shell::fake {

namespace impl {

// Appends a failure entry holding op, error and target to the list kept under the mutex; entries
// stay until clear_failures empties the list.
void FakeBackend::fail(std::string op, std::string error, std::string target) {
  std::lock_guard guard(mutex_);
  failures_.push_back(Failure{std::move(op), std::move(error), std::move(target)});
}
void FakeBackend::clear_failures() {
  std::lock_guard guard(mutex_);
  failures_.clear();
}
// Returns a copy of the recorded calls, taken under the lock, so a test can read them while other
// threads keep recording.
std::vector<Call> FakeBackend::calls() const {
  std::lock_guard guard(mutex_);
  return calls_;
}
// Keeps only the calls whose op matches exactly, in the order they were recorded.
std::vector<Call> FakeBackend::calls(const std::string& op) const {
  std::lock_guard guard(mutex_);
  std::vector<Call> matching;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
               [&](const Call& c) { return c.op == op; });
  return matching;
}
void FakeBackend::clear_calls() {
  std::lock_guard guard(mutex_);
  calls_.clear();
}
// Replaces the monitor list and the primary choice together under one lock, so a reader never sees
// the new list with the old primary.
void FakeBackend::set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary) {
  std::lock_guard guard(mutex_);
  monitors_ = std::move(monitors);
  primary_ = primary;
}
// The calling thread becomes the main thread before ready runs. app must already point at the
// application, which controller() arranges.
Result<void> FakeBackend::start() {
  main_ = std::this_thread::get_id();
  return app->ready();
}
// Runs queued tasks first in, first out, until the queue is empty, including tasks that running
// tasks post. The lock is released before each task runs, so a task can post more without
// deadlocking. Returns how many tasks ran.
std::size_t FakeBackend::pump() {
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
// Alternates pumping and checking done, and sleeps on queued_ only while no task is queued. When
// the deadline passes with nothing queued, it pumps once more and returns done's answer. With a
// timeout of zero, this means one pump, a check, then a final pump and check.
bool FakeBackend::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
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
std::optional<int> FakeBackend::exit_status() const {
  std::lock_guard guard(mutex_);
  return exit_status_;
}

// Gives null for an unknown tray id.
std::shared_ptr<FakeTray> FakeBackend::tray(const std::string& id) const {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}
// Gives null both for an unknown label and for a window that is no longer alive.
std::shared_ptr<FakeWindow> FakeBackend::window_core(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() || !it->second->alive() ? nullptr : it->second;
}
// For the user-action helpers: an unknown or dead window is a test mistake, so it throws instead
// of being ignored.
FakeWindow& FakeBackend::existing(const std::string& label) const {
  auto window = window_core(label);
  if (!window) throw std::invalid_argument("no fake window " + label);
  return *window;
}

// An unknown tray or a tray with no menu handler makes the choice a no-op.
void FakeBackend::choose_menu_item(const std::string& tray_id, const std::string& item_id) {
  auto found = tray(tray_id);
  if (found && found->settings().on_menu_event)
    found->settings().on_menu_event(*app, MenuEvent{item_id});
}
// The event is stamped with the tray's id before the handler sees it. After the handler runs, a
// right-button release, or a left-button release when menu_on_left_click is set, is recorded as
// the menu being shown.
void FakeBackend::icon_event(const std::string& tray_id, IconEvent event) {
  auto found = tray(tray_id);
  if (!found) return;
  event.id = tray_id;
  if (found->settings().on_icon_event) found->settings().on_icon_event(*app, event);
  const bool release = event.kind == IconEventKind::Click && event.state == ButtonState::Up;
  if (release && (event.button == MouseButton::Right ||
                  (event.button == MouseButton::Left && found->settings().menu_on_left_click)))
    (void)record("tray:show_menu", tray_id);
}
// The answer is whatever window_event returns for the close request. The flag handed to
// CloseRequested is not read afterwards.
bool FakeBackend::request_close(const std::string& label) {
  bool unused = false;
  auto window = window_core(label);
  if (!window) return false;
  return app->window_event(window, CloseRequested{&unused});
}
// The model changes before the event is sent, so handlers that read the window see the new
// position.
void FakeBackend::move_window(const std::string& label, PhysicalPosition position) {
  FakeWindow& window = existing(label);
  window.model.position = position;
  app->window_event(window_core(label), Moved{position});
}
void FakeBackend::resize_window(const std::string& label, PhysicalSize size) {
  FakeWindow& window = existing(label);
  window.model.size = size;
  app->window_event(window_core(label), Resized{size});
}
// When focusing, unfocus_all runs first, as set_focus_impl does, so the focus moves rather than
// being added.
void FakeBackend::focus_window(const std::string& label, bool focused) {
  FakeWindow& window = existing(label);
  if (focused) unfocus_all();
  window.model.focused = focused;
  app->window_event(window_core(label), Focused{focused});
}
// The label is looked up under the lock, but the app is called after the lock is released, so its
// handler can call back into the backend. An unregistered shortcut is ignored.
void FakeBackend::press_shortcut(const std::string& shortcut, bool pressed) {
  std::string label;
  {
    std::lock_guard guard(mutex_);
    auto it = shortcuts_.find(shortcut);
    if (it == shortcuts_.end()) return;
    label = it->second;
  }
  app->shortcut_event(label, shortcut, pressed);
}
// Choices are appended in the order given.
void FakeBackend::queue_popup_choice(std::optional<std::string> id) {
  std::lock_guard guard(mutex_);
  popup_choices_.push_back(std::move(id));
}
void FakeBackend::set_save_dialog_answer(std::optional<std::string> path) {
  std::lock_guard guard(mutex_);
  save_answer_ = std::move(path);
}
// The reply lives in shared storage, so the callback can still write to it if it runs after this
// call returns. The call pumps the loop for up to five seconds and answers an empty string when no
// reply came.
std::string FakeBackend::page_call(const std::string& label, const std::string& request,
                                   std::string origin) {
  auto window = window_core(label);
  if (!window) throw std::invalid_argument("no fake window " + label);
  auto reply = std::make_shared<std::optional<std::string>>();
  app->page_message(window, origin, request, [reply](std::string text) { *reply = text; });
  pump_until([&] { return reply->has_value(); }, std::chrono::seconds(5));
  return reply->value_or("");
}
// Returns a copy of the model, or nullopt for an unknown or dead window.
std::optional<WindowModel> FakeBackend::window(const std::string& label) const {
  auto found = window_core(label);
  if (!found) return std::nullopt;
  return found->model;
}
std::string FakeBackend::clipboard() const {
  std::lock_guard guard(mutex_);
  return clipboard_;
}
// nullopt when nothing was stored at that exact path.
std::optional<std::string> FakeBackend::file(const std::string& path) const {
  std::lock_guard guard(mutex_);
  auto it = files_.find(path);
  return it == files_.end() ? std::nullopt : std::optional(it->second);
}
// Returns only the shortcut strings, in the map's order.
std::vector<std::string> FakeBackend::shortcuts() const {
  std::lock_guard guard(mutex_);
  std::vector<std::string> all;
  for (const auto& [shortcut, label] : shortcuts_) all.push_back(shortcut);
  return all;
}
// False for an unknown tray.
bool FakeBackend::tray_visible(const std::string& id) const {
  auto found = tray(id);
  return found && found->visible;
}

}  // namespace impl

// Throws logic_error unless the app's backend is the fake one. It also stores the app pointer,
// which start, the events and the windows' close path use.
Controller& controller(App& app) {
  auto* backend = dynamic_cast<impl::FakeBackend*>(&app.backend());
  if (!backend) throw std::logic_error("the application was not built with the fake backend");
  backend->app = &app;
  return *backend;
}

}  // namespace tasklark::shell::fake
