#include "tasklark/host/handlers.hpp"

namespace tasklark::host {

// The reactions to the menu, the icon and the main window come with the window behaviour; until
// then the events are dropped.
void handle_tray_menu_event(shell::App&, const shell::MenuEvent&) {}
void handle_tray_icon_event(shell::App&, const shell::IconEvent&) {}
void handle_window_event(shell::App&, const shell::Window&, const shell::WindowEvent&) {}

}  // namespace tasklark::host
