// A value kept as JSON in local storage.

import type { StorageLike } from "../../store/storage";

/** undefined when nothing is stored, null when the text is not JSON. */
export function readJson(storage: StorageLike, key: string): unknown {
  const text = storage.getItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}
