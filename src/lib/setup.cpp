/*
 * Builds the app's tray at start. It prints the desktop's window-placement limits once to stderr
 * and turns the fixed TRAY_MENU table into menu items and a menu. It then registers the shared
 * state objects (menu items, snap, auth services and session, command queues) and removes install
 * leftovers beside the running program. Last, it creates the tray icon wired to the tray handlers.
 * A failure creating any item, the menu or the tray icon returns that error at once, and main_tray
 * later finds the icon by the MAIN_TRAY_ID set here.
 */
#include "tasklark/host/setup.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "tasklark/host/auth_commands.hpp"
#include "tasklark/host/handlers.hpp"
#include "tasklark/host/page_store.hpp"
#include "tasklark/host/run.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/host/update_install.hpp"
#include "tasklark/host/update_marker.hpp"

namespace tasklark::host {
namespace {

// One row of the menu table; for separators the id, text and both flags are ignored by
// create_entry.
struct MenuEntry {
  shell::MenuItemKind kind;
  std::string_view id;
  std::string_view text;
  bool enabled;
  bool checked;
};

using enum shell::MenuItemKind;

// The menu as it reads right after start, whatever the page stored; the page reports its states
// later.
constexpr std::array<MenuEntry, 12> TRAY_MENU{{
    {Item, "open", "Hide", true, false},
    {Check, "pin", "Pin to top", true, true},
    {Item, "collapse", "Collapse", true, false},
    {Item, "reset-position", "Reset window position", true, false},
    {Separator, "", "", true, false},
    {Item, "check-updates", "Check for updates", true, false},
    {Item, "update", "Update application", false, false},
    {Item, "changelog", "Changelog", true, false},
    {Separator, "", "", true, false},
    {Check, "autostart", "Autostart", true, false},
    {Separator, "", "", true, false},
    {Item, "exit", "Exit", true, false},
}};

// Picks the shell call by kind, and only Check passes the checked flag. The final fail is reached
// only by a kind value outside the three cases.
shell::Result<shell::MenuItem> create_entry(shell::App& app, const MenuEntry& entry) {
  switch (entry.kind) {
    case Item:
      return app.create_menu_item(std::string(entry.id), std::string(entry.text), entry.enabled);
    case Check:
      return app.create_check_item(std::string(entry.id), std::string(entry.text), entry.enabled,
                                   entry.checked);
    case Separator:
      return app.create_separator();
  }
  return shell::fail("unknown menu entry kind");
}

}  // namespace

// Empty when the shell places windows itself, otherwise the Wayland limits text, so callers test
// for emptiness to decide whether to warn.
std::string desktop_limits(const shell::App& app) {
  return app.places_windows() ? "" : std::string(WAYLAND_ALONE_LIMITS);
}

shell::Result<void> setup_app(shell::App& app) {
  // Once, where the user started the program; the main window says it too.
  if (const std::string limits = desktop_limits(app); !limits.empty()) {
    std::fprintf(stderr, "tasklark: %s\n", limits.c_str());
    std::fflush(stderr);
  }
  std::vector<shell::MenuItem> entries;
  // Items are made in table order and the first failure returns at once; items already built go
  // away with the vector.
  for (const MenuEntry& entry : TRAY_MENU) {
    auto item = create_entry(app, entry);
    if (!item) return item.take_error();
    entries.push_back(std::move(*item));
  }
  auto menu = app.create_menu(entries);
  if (!menu) return menu.take_error();

  // Every id looked up below is in TRAY_MENU, so dereferencing find's result holds only while the
  // table and these ids agree.
  auto entry = [&](const char* id) { return *menu->find(id); };
  // Seven of the twelve rows are kept for later state changes; separators, reset-position and exit
  // are not.
  app.manage<TrayMenuState>(TrayMenuItems{entry("open"), entry("pin"), entry("collapse"),
                                          entry("check-updates"), entry("update"),
                                          entry("changelog"), entry("autostart")});
  app.manage<SnapState>();
  // A test may have registered its own services before setup; the stored session is read with
  // whichever are in place.
  app.manage<AuthServicesState>(AuthServicesState{default_auth_services()});
  // Read back rather than reusing the value just passed, so the session loads through whatever
  // services are actually registered.
  auto services = app.state<AuthServicesState>();
  if (!services) return services.take_error();
  // The session starts from the services' stored file; the other two fields start empty and zero.
  app.manage<AuthState>(AuthData{services->get().services.file.load(), std::nullopt, 0});
  app.manage<AuthCommandQueue>();
  app.manage<PageStoreQueue>();
  // What an install ended half-way left beside the program goes at the next start.
  if (auto program = running_program()) remove_install_leftovers(*program);

  const auto& icon = app.context().default_icon;
  // Without an icon no tray can exist, so setup stops the program instead of returning an error.
  if (!icon) {
    fatal_stop("a required value was absent: the default window icon (setup_app, tray icon)");
  }
  shell::TrayIconSettings tray;
  tray.id = MAIN_TRAY_ID;
  tray.icon = *icon;
  tray.tooltip = TRAY_TOOLTIP;
  tray.menu = *menu;
  tray.menu_on_left_click = true;
  tray.on_menu_event = handle_tray_menu_event;
  tray.on_icon_event = handle_tray_icon_event;
  // A failed creation returns its error; success ends setup with an empty result.
  if (auto created = app.create_tray_icon(std::move(tray)); !created) return created.take_error();
  return {};
}

// Both an unknown label and a window that no longer exists read as none.
std::optional<shell::Window> main_window(const shell::App& app) {
  auto window = app.get_window(MAIN_LABEL);
  if (!window || !window->exists()) return std::nullopt;
  return window;
}

std::optional<shell::TrayIcon> main_tray(const shell::App& app) {
  return app.tray_by_id(MAIN_TRAY_ID);
}

}  // namespace tasklark::host
