// The native menu of a right click on the title bar, built from the window's state at that moment.

import type { MenuItem } from "../../shell";

export interface TitleBarMenuState {
  readonly isPinned: boolean;
  readonly isCollapsed: boolean;
  readonly updateAvailable: boolean;
  readonly isAutostart: boolean;
}

export interface TitleBarMenuActions {
  readonly onHideWindow: () => void;
  readonly onTogglePin: () => void;
  readonly onToggleCollapse: () => void;
  readonly onResetPosition: () => void;
  readonly onCheckUpdates: () => void;
  readonly onUpdate: () => void;
  readonly onShowChangelog: () => void;
  readonly onToggleAutostart: () => void;
  readonly onExit: () => void;
}

export function titleBarMenu(state: TitleBarMenuState, actions: TitleBarMenuActions): MenuItem[] {
  return [
    { kind: "item", text: "Hide", action: actions.onHideWindow },
    { kind: "check", text: "Pin to top", checked: state.isPinned, action: actions.onTogglePin },
    { kind: "item", text: state.isCollapsed ? "Expand" : "Collapse", action: actions.onToggleCollapse },
    { kind: "item", text: "Reset window position", action: actions.onResetPosition },
    { kind: "separator" },
    { kind: "item", text: "Check for updates", action: actions.onCheckUpdates },
    { kind: "item", text: "Update application", enabled: state.updateAvailable, action: actions.onUpdate },
    { kind: "item", text: "Changelog", action: actions.onShowChangelog },
    { kind: "separator" },
    { kind: "check", text: "Autostart", checked: state.isAutostart, action: actions.onToggleAutostart },
    { kind: "separator" },
    { kind: "item", text: "Exit", action: actions.onExit },
  ];
}
