/*
 * Dispatches the page's named host commands. Update, sign-in and page-store handlers get the name
 * first, then the two queries answered here, then a table of six commands that each take one
 * boolean argument. Commands that change the notification-area menu fetch TrayMenuState before
 * reading their argument. Each menu change runs under that state's lock through with_menu, which
 * releases it before the resolver answers. Failures reach the page as rejections, and an unmatched
 * name returns false so the shell can answer it.
 */
#include "tasklark/host/commands.hpp"

#include <array>
#include <string_view>

#include "tasklark/host/auth_commands.hpp"
#include "tasklark/host/command_args.hpp"
#include "tasklark/host/page_store.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/update_commands.hpp"
#include "tasklark/manifest/release_notes.hpp"

namespace tasklark::host {
namespace {

using nlohmann::json;
using shell::Result;

// The at-once commands that take one boolean argument.
enum class Body { SkipTaskbar, Pin, Update, Collapse, Autostart, OpenText };
// `name` is matched exactly against the command name, `key` is the JSON key holding the boolean,
// and `body` picks the switch case in run_flag_command.
struct FlagCommand {
  std::string_view name;
  std::string_view key;
  Body body;
};
// A new row needs its own Body value and a matching case in run_flag_command, and the array size
// must equal the row count.
constexpr std::array<FlagCommand, 6> FLAG_COMMANDS{{
    {"set_skip_taskbar", "skip", Body::SkipTaskbar},
    {"set_tray_pin_state", "isPinned", Body::Pin},
    {"set_tray_update_state", "hasUpdate", Body::Update},
    {"set_tray_collapse_text", "isCollapsed", Body::Collapse},
    {"set_tray_autostart_state", "enabled", Body::Autostart},
    {"update_open_menu_text", "visible", Body::OpenText},
}};

// The states first, then the argument, then the body.
Result<void> run_flag_command(shell::App& app, const FlagCommand& command, const json& args) {
  // Stays null only for SkipTaskbar, the one case that never dereferences it.
  TrayMenuState* menu = nullptr;
  if (command.body != Body::SkipTaskbar) {
    auto state = app.state<TrayMenuState>();
    // The state is checked before the argument, so a call with no TrayMenuState reports the
    // state's error even when its argument is also wrong.
    if (!state) return state.take_error();
    menu = &state->get();
  }
  auto flag = bool_arg(args, command.name, command.key);
  if (!flag) return flag.take_error();
  switch (command.body) {
    case Body::SkipTaskbar:
      return set_skip_taskbar(app, *flag);
    case Body::Pin:
      return set_tray_pin_state(*menu, *flag);
    case Body::Update:
      return set_tray_update_state(app, *menu, *flag);
    case Body::Collapse:
      return set_tray_collapse_text(*menu, *flag);
    case Body::Autostart:
      return set_tray_autostart_state(*menu, *flag);
    case Body::OpenText:
      return update_open_menu_text(*menu, *flag);
  }
  // Reached only when `body` holds a value outside the enum, which is answered as success.
  return {};
}

// Locks the menu state, changes entries, and unlocks before the caller answers.
template <class Change>
Result<void> with_menu(TrayMenuState& menu, Change change) {
  // If the lock cannot be taken, its error is returned and `change` never runs.
  auto lock = menu.lock();
  if (!lock) return lock.take_error();
  return change(**lock);
}

}  // namespace

// Wraps the release notes in a single JSON string, not a parsed object.
json get_versions_json() { return json(std::string(manifest::RELEASE_NOTES)); }

Result<void> set_skip_taskbar(const shell::App& app, bool skip) {
  auto window = main_window(app);
  if (!window) return shell::fail("window not found");
  return window->set_skip_taskbar(skip);
}

// Sets the "pin" check item's checked state under the menu lock.
Result<void> set_tray_pin_state(TrayMenuState& menu, bool is_pinned) {
  return with_menu(menu, [&](TrayMenuItems& items) { return items.pin.set_checked(is_pinned); });
}

Result<void> set_tray_autostart_state(TrayMenuState& menu, bool enabled) {
  return with_menu(menu,
                   [&](TrayMenuItems& items) { return items.autostart.set_checked(enabled); });
}

Result<void> set_tray_collapse_text(TrayMenuState& menu, bool is_collapsed) {
  return with_menu(menu, [&](TrayMenuItems& items) {
    // A collapsed window offers "Expand", and an expanded one offers "Collapse".
    return items.collapse.set_text(is_collapsed ? "Expand" : "Collapse");
  });
}

Result<void> update_open_menu_text(TrayMenuState& menu, bool visible) {
  return with_menu(
      menu, [&](TrayMenuItems& items) { return items.open.set_text(visible ? "Hide" : "Open"); });
}

Result<void> set_tray_update_state(const shell::App& app, TrayMenuState& menu, bool has_update) {
  return with_menu(menu, [&](TrayMenuItems& items) -> Result<void> {
    // While an update is offered, only "Update application" is enabled; the first failure stops.
    if (auto r = items.check_updates.set_enabled(!has_update); !r) return r;
    if (auto r = items.update.set_enabled(has_update); !r) return r;
    if (auto r = items.changelog.set_enabled(!has_update); !r) return r;
    // With no "main" icon, the tooltip step is skipped and the command still succeeds.
    if (auto tray = main_tray(app)) {
      // A tooltip that cannot be set is not worth failing the command for.
      (void)tray->set_tooltip(std::string(has_update ? TRAY_TOOLTIP_UPDATE : TRAY_TOOLTIP));
    }
    return {};
  });
}

bool invoke_app_command(shell::App& app, const shell::Window& /*caller*/, std::string name,
                        json args, shell::Resolver resolver) {
  // Because the three delegates see the name first, any name one of them handles is never matched
  // below.
  if (invoke_update_command(app, name, resolver)) return true;
  if (invoke_auth_command(app, name, args, resolver)) return true;
  if (invoke_page_store_command(app, name, args, resolver)) return true;
  if (name == "get_versions_json") {
    resolver.resolve(get_versions_json());
    return true;
  }
  if (name == "get_desktop_limits") {
    resolver.resolve(desktop_limits(app));
    return true;
  }
  for (const FlagCommand& command : FLAG_COMMANDS) {
    if (name != command.name) continue;
    if (auto done = run_flag_command(app, command, args); done) {
      resolver.resolve(nullptr);
    } else {
      resolver.reject(done.error());
    }
    return true;
  }
  return false;
}

}  // namespace tasklark::host
