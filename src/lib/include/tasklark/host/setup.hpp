#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tasklark/shell/app.hpp"

namespace tasklark::host {

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view MAIN_TRAY_ID = "main";
inline constexpr std::string_view TRAY_TOOLTIP = "tasklark";
inline constexpr std::string_view TRAY_TOOLTIP_UPDATE = "tasklark \u2013 update available";

// What the user is told where the desktop does not let the program place its windows.
inline constexpr std::string_view WAYLAND_ALONE_LIMITS =
    "This desktop runs Wayland without an X display, where a program cannot place its windows, "
    "keep them above others or see where they are: the saved window place, \"Pin to top\", "
    "snapping to the screen's edges and \"Reset window position\" do nothing here, and the "
    "quick-add shortcut works only where the desktop offers global shortcuts.";

// Run by the shell once its loop is ready and the window "main" exists: builds the
// notification-area menu, registers TrayMenuState, SnapState and AuthState, and creates the icon
// "main"; says on stderr what this desktop does not allow. An error stops the program.
shell::Result<void> setup_app(shell::App& app);

// Which window features this desktop does not allow, in words, or "" where it allows them all
// (the page's get_desktop_limits).
std::string desktop_limits(const shell::App& app);

// The window labelled "main", or none.
std::optional<shell::Window> main_window(const shell::App& app);
// The notification-area icon "main", or none.
std::optional<shell::TrayIcon> main_tray(const shell::App& app);

}  // namespace tasklark::host
