import { DENSITY_KEY } from "../store/storageKeys";
import type { StorageLike } from "../store/storage";
import { readKey } from "./appearanceStorage";

export type DensityLevel = 0 | 1 | 2 | 3 | 4;

export const DENSITY_NAMES = ["Normal", "Snug", "Cosy", "Tight", "Compact"] as const;
export const MAX_DENSITY: DensityLevel = 4;

/** Dispatched on the window after a density or font change: text fields measure themselves again. */
export const DENSITY_CHANGE_EVENT = "densitychange";

/** The stored text as a level: "compact" (an older value) is 4; numbers are rounded and clamped. */
export function parseDensity(text: string | null): DensityLevel {
  if (text === null) return 0;
  if (text === "compact") return MAX_DENSITY;
  const value = text.trim() === "" ? Number.NaN : Math.round(Number(text));
  if (!Number.isFinite(value)) return 0;
  return Math.min(MAX_DENSITY, Math.max(0, value)) as DensityLevel;
}

export function readDensity(storage?: StorageLike): DensityLevel {
  return parseDensity(readKey(DENSITY_KEY, storage));
}

export function applyDensity(level: DensityLevel, root: HTMLElement = document.documentElement): void {
  root.style.setProperty("--density", String(level / MAX_DENSITY));
  root.toggleAttribute("data-density", level > 0);
  root.ownerDocument.defaultView?.dispatchEvent(new Event(DENSITY_CHANGE_EVENT));
}
