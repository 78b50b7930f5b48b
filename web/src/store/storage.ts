/** The part of the browser's local storage the page uses; tests and the benchmark hand in their own. */
export type StorageLike = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export interface MemoryStorage extends StorageLike {
  readonly entries: Map<string, string>;
}

export function createMemoryStorage(initial: Iterable<[string, string]> = []): MemoryStorage {
  const entries = new Map(initial);
  return {
    entries,
    getItem: (key) => entries.get(key) ?? null,
    setItem: (key, value) => void entries.set(key, String(value)),
    removeItem: (key) => void entries.delete(key),
  };
}

/** The window's local storage; an in-memory stand-in where there is none (outside a browser). */
export function defaultStorage(): StorageLike {
  return typeof window !== "undefined" && typeof window.localStorage !== "undefined"
    ? window.localStorage
    : createMemoryStorage();
}
