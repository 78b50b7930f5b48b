// The stored accelerator of the quick-add shortcut: plain text, not JSON.

import { QUICK_ADD_SHORTCUT_KEY } from "../../store/storageKeys";
import { defaultStorage, type StorageLike } from "../../store/storage";

export const DEFAULT_QUICK_ADD_SHORTCUT = "Super+Shift+Q";

/** Absent, empty or unreadable storage gives the default. */
export function storedQuickAddShortcut(storage: StorageLike = defaultStorage()): string {
  try {
    return storage.getItem(QUICK_ADD_SHORTCUT_KEY) || DEFAULT_QUICK_ADD_SHORTCUT;
  } catch {
    return DEFAULT_QUICK_ADD_SHORTCUT;
  }
}

export function storeQuickAddShortcut(accelerator: string, storage: StorageLike = defaultStorage()): void {
  try {
    storage.setItem(QUICK_ADD_SHORTCUT_KEY, accelerator);
  } catch (error) {
    console.warn("Could not store the quick-add shortcut:", error);
  }
}
