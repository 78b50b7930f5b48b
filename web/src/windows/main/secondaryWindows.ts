// The other windows are made hidden when the main view starts, so they open at once later. They wait
// for the main window to be shown: their pages load in the same web process, and loading three pages
// while the main one runs its start sequence would hold back every step of it.

import { ensureQuickAddWindow } from "../quickadd/quickAddWindowShell";
import { ensureShortcutsWindow } from "../shortcuts/shortcutsWindowShell";
import { ensureThemesWindow } from "../themes/themesWindowShell";
import { mainWindowShown } from "./MainWindow";

/** Each creation runs on its own; none is waited for, and a failure only leaves that window for later. */
export function createSecondaryWindows(): void {
  void mainWindowShown().then(() => {
    void ensureQuickAddWindow();
    void ensureShortcutsWindow();
    void ensureThemesWindow();
  });
}
