#pragma once
// The host's handlers of the notification-area menu and icon and of the main window's events. They
// run on the main thread and report nothing.

#include "tasklark/shell/app.hpp"

namespace tasklark::host {

void handle_tray_menu_event(shell::App& app, const shell::MenuEvent& event);
void handle_tray_icon_event(shell::App& app, const shell::IconEvent& event);
void handle_window_event(shell::App& app, const shell::Window& window,
                         const shell::WindowEvent& event);

}  // namespace tasklark::host
