#pragma once
// The page's named host commands: matched by exact name, arguments taken from one JSON object.

#include <nlohmann/json.hpp>
#include <string>

#include "tasklark/host/states.hpp"
#include "tasklark/shell/app.hpp"

namespace tasklark::host {

// Answers whether it handled the call: at-once commands are answered before it returns, task
// commands are handed to the runtime. Unknown names are left to the shell ("Command {} not found").
bool invoke_app_command(shell::App& app, const shell::Window& caller, std::string name,
                        nlohmann::json args, shell::Resolver resolver);

// The bodies of the at-once commands.
nlohmann::json get_versions_json();
shell::Result<void> set_skip_taskbar(const shell::App& app, bool skip);
shell::Result<void> set_tray_pin_state(TrayMenuState& menu, bool is_pinned);
shell::Result<void> set_tray_update_state(const shell::App& app, TrayMenuState& menu,
                                          bool has_update);
shell::Result<void> set_tray_collapse_text(TrayMenuState& menu, bool is_collapsed);
shell::Result<void> set_tray_autostart_state(TrayMenuState& menu, bool enabled);
shell::Result<void> update_open_menu_text(TrayMenuState& menu, bool visible);

}  // namespace tasklark::host
