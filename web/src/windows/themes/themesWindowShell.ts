// The themes window's native side: created hidden once per page, placed beside the main window and
// shown by the options menu's "Theme" entry.

import { createWindow, currentWindow, getWindow, type ShellWindow, type WindowOptions } from "../../shell";
import { placeThemesWindow } from "../../appearance/themesPlacement";
import { THEMES_LABEL } from "../../appearance/storedAppearance";

export const THEMES_WINDOW_WIDTH = 420;

export const THEMES_WINDOW_OPTIONS: WindowOptions = {
  label: THEMES_LABEL,
  url: "index.html",
  title: "Themes",
  // The height is fitted to the content once its page has drawn.
  width: THEMES_WINDOW_WIDTH,
  height: 600,
  visible: false,
  decorations: false,
  transparent: true,
  shadow: false,
  alwaysOnTop: true,
  resizable: false,
  skipTaskbar: true,
  parent: "main",
  center: false,
};

let pending: Promise<ShellWindow | null> | null = null;

/**
 * Creates the themes window unless one exists; later calls share the first call's result. A failed
 * creation is forgotten, so the next call tries again rather than leaving "Theme" dead until restart.
 */
export function ensureThemesWindow(): Promise<ShellWindow | null> {
  pending ??= (async () =>
    (await getWindow(THEMES_LABEL)) ?? (await createWindow(THEMES_WINDOW_OPTIONS)))().catch(() => {
    pending = null;
    return null;
  });
  return pending;
}

async function findThemesWindow(): Promise<ShellWindow | null> {
  await ensureThemesWindow();
  const found = await getWindow(THEMES_LABEL);
  if (found) return found;
  // Closed since it was made (or never made): make it again.
  pending = null;
  await ensureThemesWindow();
  return getWindow(THEMES_LABEL);
}

/** Places the themes window beside the current (main) window, shows and focuses it. */
export async function showThemesWindow(): Promise<void> {
  const themes = await findThemesWindow();
  if (!themes) return;
  const main = currentWindow();
  const [position, size, themesSize, monitor] = await Promise.all([
    main.outerPosition(),
    main.outerSize(),
    themes.outerSize(),
    main.currentMonitor(),
  ]);
  await themes.setPosition("physical", placeThemesWindow({ position, size }, themesSize, monitor));
  await themes.show();
  await themes.setFocus();
}

/** Test seam: a new page starts with no themes window promised. */
export function forgetThemesWindowForTests(): void {
  pending = null;
}
