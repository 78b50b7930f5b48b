// The keyboard-shortcuts window's native side: made hidden once, brought up centred by F1 or the menu.

import { emitTo } from "../../shell";
import { centredWindow, FLOATING_WINDOW } from "../quickadd/centredWindow";
import { activeQuickAddShortcut } from "../quickadd/quickAddWindowShell";

export const SHORTCUTS_LABEL = "shortcuts";
export const SHORTCUTS_WINDOW_WIDTH = 640;
/** Tells the shortcuts window which accelerator the main page holds: {shortcut: string | null}. */
export const ACTIVE_SHORTCUT_EVENT = "quick-add-shortcut-active";

const shortcutsWindow = centredWindow({
  ...FLOATING_WINDOW,
  label: SHORTCUTS_LABEL,
  title: "Keyboard shortcuts",
  width: SHORTCUTS_WINDOW_WIDTH,
  height: 600,
  parent: "main",
});

export const SHORTCUTS_WINDOW_OPTIONS = shortcutsWindow.options;
export const ensureShortcutsWindow = shortcutsWindow.ensure;

/**
 * Shows the window, telling it first whether the quick-add shortcut really holds, so a failed
 * registration is not shown as a working key.
 */
export async function showShortcutsWindow(): Promise<void> {
  await ensureShortcutsWindow();
  await emitTo(SHORTCUTS_LABEL, ACTIVE_SHORTCUT_EVENT, { shortcut: activeQuickAddShortcut() }).catch(
    () => undefined,
  );
  await shortcutsWindow.show();
}

export const forgetShortcutsWindowForTests = shortcutsWindow.forget;
