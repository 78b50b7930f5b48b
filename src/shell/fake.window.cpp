// The in-memory backend's window and tray: what they do to the model, and the calls they record.

#include <string>

#include "fake.backend.hpp"

namespace tasklark::shell::fake::impl {

// FakeWindow

FakeWindow::FakeWindow(FakeBackend& backend, const WindowSettings& settings)
    : WindowCore(backend, settings), fake_(backend) {
  // The model starts from the settings. The logical size is scaled by the factor at the origin and
  // rounded to the nearest pixel, so 801x600 at 1.25 becomes 1001x750.
  model.settings = settings;
  model.visible = settings.visible;
  model.always_on_top = settings.always_on_top;
  model.skip_taskbar = settings.skip_taskbar;
  const double scale = backend.scale_at({0, 0});
  model.size = {static_cast<std::uint32_t>(settings.width * scale + 0.5),
                static_cast<std::uint32_t>(settings.height * scale + 0.5)};
  // Centering runs after the size is set, so it uses the scaled size.
  if (settings.center) (void)center_impl();
}

// Records op with the window's label and any extra arguments; __VA_OPT__ drops the comma when
// there are none. If record answers an error, the method returns that error before touching the
// model.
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
// A hidden window also loses focus.
Result<void> FakeWindow::hide_impl() {
  TASKLARK_FAKE_RECORD("window:hide");
  model.visible = false;
  model.focused = false;
  return {};
}
// Other windows are unfocused first, so focus moves to this window.
Result<void> FakeWindow::set_focus_impl() {
  TASKLARK_FAKE_RECORD("window:set_focus");
  fake_.unfocus_all();
  model.focused = true;
  return {};
}
// Centers on the monitor that holds the current position. Example: a monitor at (0,0) of 1920x1080
// and a window of 1000x750 give (460,165). The signed casts give a negative offset for a window
// larger than its monitor. With no monitor there, the position stays and the call still succeeds.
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
// Inner and outer are the same here because the model has no frame.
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
// The factor follows the monitor at the window's current position, so moving the window can change
// it.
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
// The window is not closed here. A close request is posted to the main thread instead, and the
// label is looked up again when it runs, so a window gone by then is skipped.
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
// Only recorded; with no result to return, record's answer is dropped.
void FakeWindow::destroy_impl() { (void)fake_.record("window:destroy", label()); }

void FakeWindow::run_script_impl(const std::string& script) {
  // The script is the dispatch call; keep its event for tests to read.
  const auto open = script.find("dispatch(");
  // Takes the text between the first "dispatch(" and the last ");void 0"; 9 is the length of
  // "dispatch(". A missing marker or text that is not JSON (parse without exceptions marks it
  // discarded) stores nothing.
  const auto close = script.rfind(");void 0");
  if (open == std::string::npos || close == std::string::npos) return;
  const std::size_t start = open + 9;
  json event = json::parse(script.substr(start, close - start), nullptr, false);
  if (!event.is_discarded()) model.events.push_back(std::move(event));
}

// The body is recorded, then done always gets an error, while the call itself reports success.
Result<void> FakeWindow::evaluate_impl(std::string body, std::function<void(Result<json>)> done) {
  (void)fake_.record("window:evaluate", label(), {{"body", std::move(body)}});
  done(Error{"the fake backend runs no page"});
  return {};
}

#undef TASKLARK_FAKE_RECORD

// FakeTray

Result<void> FakeTray::set_tooltip_impl(const std::string& tooltip) {
  // Tray setters only record; they change no state.
  return fake_.record("tray:set_tooltip", id(), {{"tooltip", tooltip}});
}
Result<void> FakeTray::set_icon_impl(const Icon& icon) {
  return fake_.record("tray:set_icon", id(), {{"width", icon.width}, {"height", icon.height}});
}
Result<void> FakeTray::set_menu_impl(const std::optional<Menu>& menu) {
  return fake_.record("tray:set_menu", id(), {{"menu", menu.has_value()}});
}
Result<void> FakeTray::set_visible_impl(bool value) {
  // visible changes only after the record succeeds, so a failing record leaves it as it was.
  if (auto ok = fake_.record("tray:set_visible", id(), {{"visible", value}}); !ok) return ok;
  visible = value;
  return {};
}
bool FakeTray::in_notification_area_impl() { return fake_.notification_area(); }
// Recorded first, then forgotten, so tray() and tray_visible see nothing for this id afterwards.
void FakeTray::remove_impl() {
  (void)fake_.record("tray:remove", id());
  fake_.forget_tray(id());
}

}  // namespace tasklark::shell::fake::impl
