// The themes window is the only writer of the appearance keys; the other windows follow its writes.

import { THEME_KEY, THEME_PREVIEW_KEY, DENSITY_KEY } from "../../store/storageKeys";
import type { StorageLike } from "../../store/storage";
import { writeKey } from "../../appearance/appearanceStorage";
import type { DensityLevel } from "../../appearance/density";

export function storePreview(id: string | null, storage?: StorageLike): void {
  writeKey(THEME_PREVIEW_KEY, id, storage);
}

/** `theme` first: the other windows read the stored values, so the last event leaves the kept theme. */
export function storeTheme(id: string, storage?: StorageLike): void {
  writeKey(THEME_KEY, id, storage);
  writeKey(THEME_PREVIEW_KEY, null, storage);
}

export function storeDensity(level: DensityLevel, storage?: StorageLike): void {
  writeKey(DENSITY_KEY, String(level), storage);
}
