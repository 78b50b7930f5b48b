#pragma once
// The application-wide states that setup registers; each lives until exit behind its own lock.

#include <mutex>
#include <optional>
#include <string>

#include "tasklark/host/session.hpp"
#include "tasklark/shell/guarded.hpp"
#include "tasklark/shell/menu.hpp"
#include "tasklark/shell/types.hpp"

namespace tasklark::host {

// The notification-area menu entries that change at run time. The separators, "reset-position" and
// "exit" are held by the menu alone.
struct TrayMenuItems {
  shell::MenuItem open;
  shell::MenuItem pin;  // check item
  shell::MenuItem collapse;
  shell::MenuItem check_updates;
  shell::MenuItem update;
  shell::MenuItem changelog;
  shell::MenuItem autostart;  // check item
};

struct TrayMenuState : shell::Guarded<TrayMenuItems> {
  using Guarded::Guarded;
};

// Where edge snapping last moved the main window (outer top-left corner, physical pixels), if it
// did.
struct SnapState : shell::Guarded<std::optional<shell::PhysicalPosition>> {
  using Guarded::Guarded;
};

// One update at a time (the first registers it); once one has handed over to the new program,
// this process is ending and the others do nothing.
struct UpdateInstallState {
  std::mutex mutex;
  bool handed_over = false;  // under `mutex`
};

// Registered the first time the main window closes with no notification area to find it in: the
// user is told once where it went.
struct ToldWhereTheWindowWentState {};

// The sign-in state lives with sign-in; setup registers it.
using auth::AuthData;
using auth::AuthState;

}  // namespace tasklark::host
