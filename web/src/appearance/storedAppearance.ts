// Every window shows the stored theme and density from its first frame, and follows the themes
// window's changes through storage events (a window gets none for its own writes).

import { DENSITY_KEY, THEME_KEY, THEME_PREVIEW_KEY } from "../store/storageKeys";
import type { StorageLike } from "../store/storage";
import { readKey, writeKey } from "./appearanceStorage";
import { applyTheme, storedThemeId } from "./applyTheme";
import { applyDensity, readDensity } from "./density";
import { applyFontPlatform } from "./fontStacks";
import { findTheme, type Theme } from "./themes";

export const THEMES_LABEL = "themes";

/** The theme a window shows: the themes window its stored choice, the others a preview if one is set. */
export function shownTheme(label: string, storage?: StorageLike): Theme {
  const preview = label === THEMES_LABEL ? null : readKey(THEME_PREVIEW_KEY, storage);
  return findTheme(preview ?? storedThemeId(storage));
}

/** Before the first draw. The main window clears a preview left over from an earlier run. */
export function applyStoredAppearance(label: string, storage?: StorageLike): void {
  applyFontPlatform();
  if (label === "main") writeKey(THEME_PREVIEW_KEY, null, storage);
  applyTheme(findTheme(storedThemeId(storage)));
  applyDensity(readDensity(storage));
}

/**
 * Reads the stored values rather than the event's, so a burst of writes (select writes `theme`, then
 * removes `themePreview`) ends on the stored theme.
 */
export function followStoredAppearance(label: string, storage?: StorageLike): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === DENSITY_KEY) applyDensity(readDensity(storage));
    else if (event.key === THEME_KEY || event.key === THEME_PREVIEW_KEY)
      applyTheme(shownTheme(label, storage));
  };
  window.addEventListener("storage", onStorage);
  return () => window.removeEventListener("storage", onStorage);
}
