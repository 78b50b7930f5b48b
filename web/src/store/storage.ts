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

let chosen: StorageLike | undefined;

/** What `defaultStorage` answers from now on (the main window's local storage kept by the host). */
export function setDefaultStorage(storage: StorageLike): void {
  chosen = storage;
}

/** The window's local storage; an in-memory stand-in where there is none (outside a browser). */
export function defaultStorage(): StorageLike {
  if (chosen !== undefined) return chosen;
  return typeof window !== "undefined" && typeof window.localStorage !== "undefined"
    ? window.localStorage
    : createMemoryStorage();
}
