// The main window's stored shape and place: `pinned`, `collapsed` and the `windowState` record.

import { defaultStorage } from "../../store/storage";
import { WINDOW_COLLAPSED_KEY, WINDOW_PINNED_KEY, WINDOW_STATE_KEY } from "../../store/storageKeys";
import type { StorageLike } from "../../store/storage";
import type { Position } from "../../shell";
import { DEFAULT_SIZE } from "./geometry";

/** Logical pixels. The collapse fields stay until a reset replaces the record. */
export interface WindowState {
  readonly x?: number;
  readonly y?: number;
  readonly width?: number;
  readonly height?: number;
  readonly originalWidth?: number;
  readonly originalHeight?: number;
  readonly originalX?: number;
  readonly originalY?: number;
  readonly collapseRelativeX?: number;
}

const FIELDS = [
  "x",
  "y",
  "width",
  "height",
  "originalWidth",
  "originalHeight",
  "originalX",
  "originalY",
  "collapseRelativeX",
] as const satisfies readonly (keyof WindowState)[];

function readText(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function writeText(storage: StorageLike, key: string, text: string): void {
  try {
    storage.setItem(key, text);
  } catch {
    // The window keeps its shape for this run; nothing else depends on the write.
  }
}

/** The stored record with only its finite numeric fields; null when absent or not an object. */
export function readWindowState(storage: StorageLike = defaultStorage()): WindowState | null {
  const text = readText(storage, WINDOW_STATE_KEY);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
  const record: Record<string, number> = {};
  for (const field of FIELDS) {
    if (!Object.prototype.hasOwnProperty.call(parsed, field)) continue;
    const value = (parsed as Record<string, unknown>)[field];
    if (typeof value === "number" && Number.isFinite(value)) record[field] = value;
  }
  return record;
}

export function mergeWindowState(fields: WindowState, storage: StorageLike = defaultStorage()): void {
  writeText(storage, WINDOW_STATE_KEY, JSON.stringify({ ...readWindowState(storage), ...fields }));
}

/** The resets: the whole record becomes this place at the default size. */
export function resetWindowState(place: Position, storage: StorageLike = defaultStorage()): void {
  writeText(
    storage,
    WINDOW_STATE_KEY,
    JSON.stringify({ x: place.x, y: place.y, width: DEFAULT_SIZE.width, height: DEFAULT_SIZE.height }),
  );
}

function readBoolean(key: string, fallback: boolean, storage: StorageLike): boolean {
  const text = readText(storage, key)?.trim();
  return text === "true" ? true : text === "false" ? false : fallback;
}

export const readPinned = (storage: StorageLike = defaultStorage()) =>
  readBoolean(WINDOW_PINNED_KEY, true, storage);
export const readCollapsed = (storage: StorageLike = defaultStorage()) =>
  readBoolean(WINDOW_COLLAPSED_KEY, false, storage);
export const storePinned = (value: boolean, storage: StorageLike = defaultStorage()) =>
  writeText(storage, WINDOW_PINNED_KEY, JSON.stringify(value));
export const storeCollapsed = (value: boolean, storage: StorageLike = defaultStorage()) =>
  writeText(storage, WINDOW_COLLAPSED_KEY, JSON.stringify(value));
