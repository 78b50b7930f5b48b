export { ShortcutsWindow } from "./ShortcutsWindow";
export { SHORTCUT_GROUPS, type ShortcutGroup, type ShortcutItem } from "./shortcutGroups";
export { ensureShortcutsWindow, showShortcutsWindow, SHORTCUTS_WINDOW_OPTIONS } from "./shortcutsWindowShell";
