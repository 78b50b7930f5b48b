// The keys whose loss in a crash loses work: the to-do list and the sync queue. The web engine commits
// local storage in batches half a second apart, so each write of these keys also goes to the host,
// which keeps it on disk before it answers; at start the host's copies go back into local storage.

import type { StorageLike } from "./storage";
import {
  CURRENT_WORKSPACE_INDEX_KEY,
  SHARED_SYNC_ACCOUNT_KEY,
  SHARED_SYNC_KEY,
  SHARED_SYNC_PARKED_KEY,
  WORKSPACES_KEY,
} from "./storageKeys";

export const HOST_KEPT_KEYS: ReadonlySet<string> = new Set([
  WORKSPACES_KEY,
  CURRENT_WORKSPACE_INDEX_KEY,
  SHARED_SYNC_KEY,
  SHARED_SYNC_ACCOUNT_KEY,
  SHARED_SYNC_PARKED_KEY,
]);

/** The host commands: `page_store_read` → {key: text}; `page_store_set` {key, value: text | null}. */
export type HostInvoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

type Log = Pick<Console, "error">;

/**
 * Puts the host's copies of the kept keys into `storage` where they differ: the host has every write
 * the page made, local storage may lack the last ones. A host that answers nothing usable leaves
 * local storage as it is.
 */
export async function restoreFromHost(storage: StorageLike, invoke: HostInvoke, log: Log): Promise<void> {
  let kept: unknown;
  try {
    kept = await invoke("page_store_read");
  } catch (error) {
    log.error("tasklark: the host's copy of the to-do list could not be read", error);
    return;
  }
  if (typeof kept !== "object" || kept === null) return;
  for (const [key, value] of Object.entries(kept)) {
    if (!HOST_KEPT_KEYS.has(key) || typeof value !== "string") continue;
    if (storage.getItem(key) !== value) storage.setItem(key, value);
  }
}

/** `storage` whose writes of the kept keys are sent to the host too, in the order they are made. */
export function keptByHost(storage: StorageLike, invoke: HostInvoke, log: Log): StorageLike {
  const send = (key: string, value: string | null) => {
    if (!HOST_KEPT_KEYS.has(key)) return;
    invoke("page_store_set", { key, value }).catch((error: unknown) =>
      log.error(`tasklark: the host could not keep ${key}`, error),
    );
  };
  return {
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => {
      storage.setItem(key, value);
      send(key, String(value));
    },
    removeItem: (key) => {
      storage.removeItem(key);
      send(key, null);
    },
  };
}
