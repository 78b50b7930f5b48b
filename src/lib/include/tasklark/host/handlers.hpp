#pragma once
// The host's handlers of the notification-area menu and icon and of the main window's events. They
// run on the main thread and report nothing: a failure inside is dropped, and a missing or poisoned
// state skips only the step that needs it.

#include <cstdint>
#include <string_view>

#include "tasklark/shell/app.hpp"

namespace tasklark::host {

// Host events to the pages; none carries a payload.
inline constexpr std::string_view EVENT_TOGGLE_PIN = "tray-toggle-pin";
inline constexpr std::string_view EVENT_TOGGLE_COLLAPSE = "tray-toggle-collapse";
inline constexpr std::string_view EVENT_CHECK_UPDATES = "tray-check-updates";
inline constexpr std::string_view EVENT_PERFORM_UPDATE = "tray-perform-update";
inline constexpr std::string_view EVENT_SHOW_CHANGELOG = "tray-show-changelog";
inline constexpr std::string_view EVENT_TOGGLE_AUTOSTART = "tray-toggle-autostart";
inline constexpr std::string_view EVENT_RESET_POSITION = "tray-reset-position";
inline constexpr std::string_view EVENT_BLINK = "tray-blink";

// "Reset window position": the size, and the distances from the primary monitor's right and
// bottom edges to the window's left and top edges, in logical pixels.
inline constexpr double RESET_WIDTH = 400;
inline constexpr double RESET_HEIGHT = 500;
inline constexpr double RESET_FROM_RIGHT = 420;
inline constexpr double RESET_FROM_BOTTOM = 540;

// What closing the main window says, once, where no notification area shows the icon.
inline constexpr std::string_view WINDOW_WENT_TITLE = "tasklark is still running";
inline constexpr std::string_view WINDOW_WENT_TEXT =
    "This desktop has no notification area for its icon. To bring the window back, start "
    "tasklark again from your applications menu; \"Exit\" in the window's title-bar menu ends "
    "it.";

void handle_tray_menu_event(shell::App& app, const shell::MenuEvent& event);
void handle_tray_icon_event(shell::App& app, const shell::IconEvent& event);
void handle_window_event(shell::App& app, const shell::Window& window,
                         const shell::WindowEvent& event);
// The program was started again on this profile: the main window shows as a left click on the
// icon shows it.
void handle_second_start(shell::App& app);

// Sends `name` with no payload to every window.
shell::Result<void> emit_event(shell::App& app, std::string_view name);
// Moves the window's outer top-left corner.
shell::Result<void> set_logical_position(const shell::Window& window, double x, double y);
shell::Result<void> set_physical_position(const shell::Window& window, std::int32_t x,
                                          std::int32_t y);

}  // namespace tasklark::host
