#include "tasklark/host/handlers.hpp"

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "tasklark/host/setup.hpp"
#include "tasklark/host/snap.hpp"
#include "tasklark/host/states.hpp"

namespace tasklark::host {
namespace {

struct EntryEvent {
  std::string_view id;
  std::string_view event;
};

// Entries the page answers; they are sent whether or not the main window exists.
constexpr std::array<EntryEvent, 6> ENTRY_EVENTS{{
    {"pin", EVENT_TOGGLE_PIN},
    {"collapse", EVENT_TOGGLE_COLLAPSE},
    {"check-updates", EVENT_CHECK_UPDATES},
    {"update", EVENT_PERFORM_UPDATE},
    {"changelog", EVENT_SHOW_CHANGELOG},
    {"autostart", EVENT_TOGGLE_AUTOSTART},
}};

constexpr const char* OPEN_TEXT = "Open";
constexpr const char* HIDE_TEXT = "Hide";
constexpr const char* COLLAPSE_TEXT = "Collapse";

// Changes menu entries under TrayMenuState; skipped when the state is missing or poisoned.
template <class Change>
void change_menu(const shell::App& app, Change change) {
  auto* state = app.try_state<TrayMenuState>();
  if (!state) return;
  auto lock = state->lock();
  if (!lock) return;
  change(**lock);
}

void set_open_text(const shell::App& app, const char* text) {
  change_menu(app, [&](TrayMenuItems& items) { (void)items.open.set_text(text); });
}

// Follows the window's real visibility, not the entry's text; a failed question counts as hidden.
void toggle_main_window(shell::App& app) {
  auto window = main_window(app);
  if (!window) return;
  const auto visible = window->is_visible();
  const char* text = HIDE_TEXT;
  if (visible && *visible) {
    (void)window->hide();
    text = OPEN_TEXT;
  } else {
    (void)window->show();
    (void)window->set_focus();
  }
  set_open_text(app, text);
}

void reset_main_window(shell::App& app) {
  auto window = main_window(app);
  if (!window) return;
  (void)window->show();
  change_menu(app, [](TrayMenuItems& items) {
    (void)items.open.set_text(HIDE_TEXT);
    (void)items.collapse.set_text(COLLAPSE_TEXT);
  });
  // The monitor's own position is not added: the reset place is measured from the origin.
  if (auto primary = app.primary_monitor(); primary && *primary) {
    const shell::Monitor& monitor = **primary;
    const double scale = monitor.scale_factor;
    (void)window->set_size(shell::LogicalSize{RESET_WIDTH, RESET_HEIGHT});
    (void)set_logical_position(*window, monitor.size.width / scale - RESET_FROM_RIGHT,
                               monitor.size.height / scale - RESET_FROM_BOTTOM);
  }
  (void)window->set_focus();
  (void)emit_event(app, EVENT_RESET_POSITION);
}

void hide_on_close(shell::App& app, const shell::Window& window,
                   const shell::CloseRequested& close) {
  close.prevent_close();
  (void)window.hide();
  set_open_text(app, OPEN_TEXT);
  // Without a notification area the hidden window has no icon to come back from.
  const auto tray = main_tray(app);
  if (tray && !tray->in_notification_area() && app.manage<ToldWhereTheWindowWentState>())
    (void)app.show_message(std::string(WINDOW_WENT_TITLE), std::string(WINDOW_WENT_TEXT));
}

// The snap's own move comes back as a move event at the target and is dropped by the echo test.
// SnapState is never held while asking the shell or moving the window.
void snap_to_edges(const shell::App& app, const shell::Window& window,
                   shell::PhysicalPosition position) {
  auto* snap = app.try_state<SnapState>();
  if (snap) {
    if (auto lock = snap->lock()) {
      std::optional<shell::PhysicalPosition>& target = **lock;
      if (target && within_echo_box(position, *target)) return;
      target.reset();
    }
  }
  const auto size = window.outer_size();
  if (!size) return;
  const auto monitors = app.available_monitors();
  if (!monitors) return;
  const shell::PhysicalPosition to = snap_position(position, *size, *monitors);
  if (to == position) return;
  if (snap) {
    if (auto lock = snap->lock()) **lock = to;
  }
  (void)set_physical_position(window, to.x, to.y);
}

}  // namespace

void handle_tray_menu_event(shell::App& app, const shell::MenuEvent& event) {
  for (const EntryEvent& entry : ENTRY_EVENTS) {
    if (event.id == entry.id) {
      (void)emit_event(app, entry.event);
      return;
    }
  }
  if (event.id == "open") {
    toggle_main_window(app);
  } else if (event.id == "reset-position") {
    reset_main_window(app);
  } else if (event.id == "exit") {
    app.exit(0);
  }
}

void handle_tray_icon_event(shell::App& app, const shell::IconEvent& event) {
  // The same left release opens the menu too; that is the icon's own doing.
  if (event.kind != shell::IconEventKind::Click || event.button != shell::MouseButton::Left ||
      event.state != shell::ButtonState::Up)
    return;
  handle_second_start(app);
}

void handle_second_start(shell::App& app) {
  auto window = main_window(app);
  if (!window) return;
  if (const auto visible = window->is_visible(); !(visible && *visible)) {
    (void)window->show();
    set_open_text(app, HIDE_TEXT);
  }
  (void)window->set_focus();
  (void)emit_event(app, EVENT_BLINK);
}

void handle_window_event(shell::App& app, const shell::Window& window,
                         const shell::WindowEvent& event) {
  if (window.label() != MAIN_LABEL) return;
  if (const auto* close = std::get_if<shell::CloseRequested>(&event)) {
    hide_on_close(app, window, *close);
  } else if (const auto* moved = std::get_if<shell::Moved>(&event)) {
    snap_to_edges(app, window, moved->position);
  }
}

shell::Result<void> emit_event(shell::App& app, std::string_view name) {
  return app.emit(std::string(name), nullptr);
}

shell::Result<void> set_logical_position(const shell::Window& window, double x, double y) {
  return window.set_position(shell::LogicalPosition{x, y});
}

shell::Result<void> set_physical_position(const shell::Window& window, std::int32_t x,
                                          std::int32_t y) {
  return window.set_position(shell::PhysicalPosition{x, y});
}

}  // namespace tasklark::host
