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

/**
 * The host commands: `page_store_read` → {key: text}; `page_store_set` {key, value: text | null};
 * `page_store_splice` {key, at, remove, insert, base, length}, a change of the kept text (in UTF-16
 * units, as the page counts) that the host refuses unless its copy is `base` units long.
 */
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

/** Shorter texts go whole: a change of them saves nothing worth a second way. */
export const SPLICE_FROM = 4096;

/** `remove` units at `at` of the old text give way to `insert`. */
export interface TextChange {
  readonly at: number;
  readonly remove: number;
  readonly insert: string;
}

/** How long a run the texts share, found by comparing pieces of them, not character by character. */
function sharedRun(
  a: string,
  b: string,
  most: number,
  piece: (text: string, done: number, size: number) => string,
) {
  let done = 0;
  let step = 1024;
  while (done < most) {
    const size = Math.min(step, most - done);
    if (piece(a, done, size) === piece(b, done, size)) {
      done += size;
      step *= 2;
    } else if (size === 1) {
      break;
    } else {
      step = size >> 1;
    }
  }
  return done;
}

const fromStart = (text: string, done: number, size: number) => text.slice(done, done + size);
const fromEnd = (text: string, done: number, size: number) =>
  text.slice(text.length - done - size, text.length - done);

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/**
 * The one stretch in which `after` differs from `before`. It never starts or ends inside a pair of
 * UTF-16 units, which the host, keeping UTF-8, could not cut.
 */
export function textChange(before: string, after: string): TextChange {
  const shorter = Math.min(before.length, after.length);
  let start = sharedRun(before, after, shorter, fromStart);
  if (start > 0 && isHigh(before.charCodeAt(start - 1))) start -= 1;
  let end = sharedRun(before, after, shorter - start, fromEnd);
  if (end > 0 && isLow(before.charCodeAt(before.length - end))) end -= 1;
  return { at: start, remove: before.length - start - end, insert: after.slice(start, after.length - end) };
}

/**
 * `storage` whose writes of the kept keys are sent to the host too, in the order they are made. A long
 * text goes as the change from the one sent before it, so a keystroke sends the keystroke, not the
 * list; the host refuses a change made to another text than its own, and the whole text follows.
 */
export function keptByHost(storage: StorageLike, invoke: HostInvoke, log: Log): StorageLike {
  // What the host has been sent for each key, in full or as changes.
  const sent = new Map<string, string>();
  const failed = (key: string) => (error: unknown) =>
    log.error(`tasklark: the host could not keep ${key}`, error);
  const whole = (key: string, value: string | null) => {
    if (value === null) sent.delete(key);
    else sent.set(key, value);
    invoke("page_store_set", { key, value }).catch((error: unknown) => {
      // The host dropped its copy: the next write goes again, even of the same text.
      if (sent.get(key) === value) sent.delete(key);
      failed(key)(error);
    });
  };
  const send = (key: string, value: string | null) => {
    if (!HOST_KEPT_KEYS.has(key)) return;
    const before = sent.get(key);
    // Each change of the list writes the unchanged index again; the host has it.
    if (value !== null && before === value) return;
    if (value === null || before === undefined || value.length < SPLICE_FROM) return whole(key, value);
    const change = textChange(before, value);
    if (change.insert.length * 2 > value.length) return whole(key, value);
    sent.set(key, value);
    invoke("page_store_splice", { key, ...change, base: before.length, length: value.length }).catch(() => {
      // The host's copy is not the text the change was made to: it gets the newest whole.
      whole(key, storage.getItem(key));
    });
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
