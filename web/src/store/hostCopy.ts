// The host's copy of the keys whose loss loses work: the to-do list and the sync queue. It is the
// copy of record: the web engine commits local storage in batches half a second apart and refuses
// what passes its quota, so each write of these keys goes to the host, which keeps it on disk before
// it answers, and the page starts from the host's copy (startingCopy.ts).

import {
  CURRENT_WORKSPACE_INDEX_KEY,
  SHARED_DIRECTORY_KEY,
  SHARED_SYNC_ACCOUNT_KEY,
  SHARED_SYNC_KEY,
  SHARED_SYNC_PARKED_KEY,
  WORKSPACES_BACKUP_KEY,
  WORKSPACES_KEY,
} from "./storageKeys";

/** Kept by the host and in local storage, which the other windows read. */
export const HOST_KEPT_KEYS: ReadonlySet<string> = new Set([
  WORKSPACES_KEY,
  CURRENT_WORKSPACE_INDEX_KEY,
  SHARED_SYNC_KEY,
  SHARED_SYNC_ACCOUNT_KEY,
  SHARED_SYNC_PARKED_KEY,
]);

/** Kept by the host alone: no other window reads them, and local storage has no room to spare. */
export const HOST_ONLY_KEYS: ReadonlySet<string> = new Set([WORKSPACES_BACKUP_KEY, SHARED_DIRECTORY_KEY]);

/**
 * The host commands: `page_store_read` → {key: text}; `page_store_versions` → {key: version};
 * `page_store_set` {key, value: text | null, version}; `page_store_splice` {key, at, remove, insert,
 * base, length, version}, a change of the kept text (in UTF-16 units, as the page counts) that the
 * host refuses unless its copy is `base` units long. A write the host cannot keep (a full disk, a
 * read-only folder) is refused with the system's words and leaves its previous copy in place.
 */
export type HostInvoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

type Log = Pick<Console, "error">;

/** What the host keeps: each key's text and the page's version of it (0 when it has none). */
export interface HostCopy {
  readonly values: ReadonlyMap<string, string>;
  readonly versions: ReadonlyMap<string, number>;
}

function entries(answer: unknown): [string, unknown][] {
  return typeof answer === "object" && answer !== null && !Array.isArray(answer)
    ? Object.entries(answer)
    : [];
}

/** The host's copy, or the host's words when it cannot read it. */
export async function readHostCopy(invoke: HostInvoke): Promise<HostCopy | { readonly error: string }> {
  try {
    const [values, versions] = await Promise.all([invoke("page_store_read"), invoke("page_store_versions")]);
    const wanted = (key: string) => HOST_KEPT_KEYS.has(key) || HOST_ONLY_KEYS.has(key);
    return {
      values: new Map(
        entries(values).filter((e): e is [string, string] => wanted(e[0]) && typeof e[1] === "string"),
      ),
      versions: new Map(
        entries(versions).filter(
          (e): e is [string, number] => wanted(e[0]) && Number.isSafeInteger(e[1]) && (e[1] as number) >= 0,
        ),
      ),
    };
  } catch (error) {
    return { error: String(error) };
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

/** How long after a write the host could not keep the newest text is sent again. */
export const HOST_RETRY_MS = 3000;

/** Why the host could not keep the kept keys, or none when it keeps them all. */
export type HostTrouble = { readonly key: string; readonly error: string } | undefined;

/**
 * Sends the writes of the kept keys to the host in the order they are made. A long text goes as the
 * change from the one sent before it, so a keystroke sends the keystroke, not the list; the host
 * refuses a change made to another text than its own, and the whole text follows. A write the host
 * cannot keep is said (`onTrouble`) and the newest text goes again every `HOST_RETRY_MS` until the
 * host keeps it; meanwhile the page keeps it in memory.
 */
export class HostSender {
  // What the host has been sent for each key, in full or as changes.
  private readonly sent = new Map<string, string | null>();
  private readonly newest = new Map<string, { value: string | null; version: number }>();
  private readonly failing = new Map<string, string>();
  private readonly listeners = new Set<(trouble: HostTrouble) => void>();
  /** Keys not sent until the host keeps another key (key → that key). */
  private readonly held = new Map<string, string>();
  private readonly whenKept = new Map<string, (() => void)[]>();
  private retry: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly invoke: HostInvoke,
    private readonly log: Log,
    private readonly timers: Pick<typeof globalThis, "setTimeout" | "clearTimeout"> = globalThis,
  ) {}

  get trouble(): HostTrouble {
    const [first] = this.failing;
    return first && { key: first[0], error: first[1] };
  }

  onTrouble(listener: (trouble: HostTrouble) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** `key`'s writes wait until the host has kept the newest text of `first`. */
  holdUntilKept(key: string, first: string): void {
    this.held.set(key, first);
  }

  /** Runs `then` once the host has kept the newest text of `key`. */
  afterKept(key: string, then: () => void): void {
    this.whenKept.set(key, [...(this.whenKept.get(key) ?? []), then]);
  }

  send(key: string, value: string | null, version: number): void {
    const before = this.sent.get(key);
    this.newest.set(key, { value, version });
    // Nothing goes to a host that cannot keep the key until the retry: a keystroke stays cheap.
    if (this.failing.has(key) || this.held.has(key)) return;
    if (value === null || before === undefined || before === null || value.length < SPLICE_FROM)
      return this.whole(key, value, version);
    const change = textChange(before, value);
    if (change.insert.length * 2 > value.length) return this.whole(key, value, version);
    this.sent.set(key, value);
    this.invoke("page_store_splice", {
      key,
      ...change,
      base: before.length,
      length: value.length,
      version,
    }).then(
      () => this.kept(key, version),
      () => {
        // The host's copy is not the text the change was made to, or it could not keep it: the
        // newest whole follows, and says which.
        const newest = this.newest.get(key);
        if (newest && newest.version === version) this.whole(key, newest.value, version);
      },
    );
  }

  private whole(key: string, value: string | null, version: number): void {
    this.sent.set(key, value);
    this.invoke("page_store_set", { key, value, version }).then(
      () => this.kept(key, version),
      (error: unknown) => this.refused(key, version, error),
    );
  }

  private kept(key: string, version: number): void {
    if (this.newest.get(key)?.version !== version) return;
    for (const [waiting, first] of [...this.held])
      if (first === key) {
        this.held.delete(waiting);
        const newest = this.newest.get(waiting);
        if (newest) this.whole(waiting, newest.value, newest.version);
      }
    const waiting = this.whenKept.get(key);
    this.whenKept.delete(key);
    for (const then of waiting ?? []) then();
    if (this.failing.delete(key)) this.changed();
  }

  private refused(key: string, version: number, error: unknown): void {
    this.log.error(`tasklark: the host could not keep ${key}`, error);
    // A later write already went out; its own answer tells.
    if (this.newest.get(key)?.version !== version) return;
    // The host may hold no copy to change now: the next text goes whole.
    this.sent.delete(key);
    const words = String(error);
    const was = this.failing.get(key);
    this.failing.set(key, words);
    if (was !== words) this.changed();
    if (this.retry === undefined) this.retry = this.timers.setTimeout(() => this.again(), HOST_RETRY_MS);
  }

  private again(): void {
    this.retry = undefined;
    for (const key of [...this.failing.keys()]) {
      const newest = this.newest.get(key);
      if (newest) this.whole(key, newest.value, newest.version);
    }
  }

  private changed(): void {
    const trouble = this.trouble;
    for (const listener of [...this.listeners]) listener(trouble);
  }
}
