#pragma once

#include <optional>
#include <string_view>

#include "tasklark/shell/app.hpp"

namespace tasklark::host {

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view MAIN_TRAY_ID = "main";
inline constexpr std::string_view TRAY_TOOLTIP = "tasklark";
inline constexpr std::string_view TRAY_TOOLTIP_UPDATE = "tasklark \u2013 update available";

// Run by the shell once its loop is ready and the window "main" exists: builds the
// notification-area menu, registers TrayMenuState, SnapState and AuthState, and creates the icon
// "main". An error stops the program.
shell::Result<void> setup_app(shell::App& app);

// The window labelled "main", or none.
std::optional<shell::Window> main_window(const shell::App& app);
// The notification-area icon "main", or none.
std::optional<shell::TrayIcon> main_tray(const shell::App& app);

}  // namespace tasklark::host
