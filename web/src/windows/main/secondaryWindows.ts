// The other windows are made hidden when the main view starts, so they open at once later.

import { ensureQuickAddWindow } from "../quickadd";
import { ensureShortcutsWindow } from "../shortcuts";
import { ensureThemesWindow } from "../themes";

/** Each creation runs on its own; none is waited for, and a failure only leaves that window for later. */
export function createSecondaryWindows(): void {
  void ensureQuickAddWindow();
  void ensureShortcutsWindow();
  void ensureThemesWindow();
}
