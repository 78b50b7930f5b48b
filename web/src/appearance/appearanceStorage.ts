// The three appearance keys. Storage can be unavailable or full; appearance then falls back to its
// defaults instead of failing the page.

import { defaultStorage, type StorageLike } from "../store/storage";

export function readKey(key: string, storage: StorageLike = defaultStorage()): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string | null, storage: StorageLike = defaultStorage()): void {
  try {
    if (value === null) storage.removeItem(key);
    else storage.setItem(key, value);
  } catch {
    // Nothing to tell the user: the window itself already shows the choice.
  }
}
