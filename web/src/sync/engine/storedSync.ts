// The engine's local storage: the sync records and whose account they belong to.
// Everything read back goes through the same gates as data from the server. A record's server copy
// keeps the roots its workspace in the list holds alike as references to them (sameRoots.ts), so a
// shared workspace is stored once; parked records, whose workspaces left the list, are kept whole.

import { field, isCount, isRecord } from "../../store/fieldRules";
import { ListText } from "../../store/listText";
import { repairWorkspaces } from "../../store/repair";
import type { StorageLike } from "../../store/storage";
import { SHARED_SYNC_ACCOUNT_KEY, SHARED_SYNC_KEY, SHARED_SYNC_PARKED_KEY } from "../../store/storageKeys";
import type { Todo, WorkspaceList } from "../../store/types";
import type { Op } from "../ops";
import { parseOps } from "../wireInput";
import type { LiveSyncState, SyncRecord } from "./engineTypes";
import { SameRoots, isRootReference } from "./sameRoots";
import { readJson } from "./storedJson";

type Log = Pick<Console, "warn">;

/** Where a record's references point: the shared workspaces of the list as it was loaded. */
export interface StoredBase {
  readonly list: WorkspaceList;
  readonly roots: SameRoots;
}

const todosOf = (list: WorkspaceList | undefined, id: string): readonly Todo[] | undefined =>
  list?.find((workspace) => workspace.shared?.id === id)?.todos;

/**
 * A stored record as it must be, or the reason it is not. A referenced root the list no longer holds
 * as the record saw it (the list was written after the record, and the program stopped in between) is
 * left out of the server copy, whose version then counts as none: the workspace is fetched again, and
 * the list's root goes to the server as the user's edit.
 */
function readRecord(value: unknown, id: string, base: StoredBase | undefined, log: Log): SyncRecord | string {
  if (!isRecord(value)) return "not an object";
  const storedVersion = field(value, "version");
  if (!isCount(storedVersion)) return "version is not a count";
  let version: number = storedVersion;
  const stored = field(value, "server");
  if (!Array.isArray(stored)) return "server is not a list";
  const workspaceTodos = todosOf(base?.list, id);
  const server: unknown[] = [];
  let lost = 0;
  for (const root of stored as unknown[]) {
    if (!isRootReference(root)) server.push(root);
    else {
      const there = base?.roots.resolve(root, workspaceTodos);
      if (there === undefined) lost += 1;
      else server.push(there);
    }
  }
  if (lost > 0) {
    log.warn(`tasklark: stored sync record ${id}: ${lost} to-dos differ from the list; fetched again`);
    version = 0;
  }
  // A tree that needs mending is not what the server confirmed: the workspace is fetched afresh instead.
  let stand = 0;
  const repaired = repairWorkspaces([{ name: "", todos: server }], { newId: () => (stand -= 1) });
  if (repaired.problems.length > 0) return `server: ${repaired.problems[0]}`;
  const pending = parseOps(field(value, "pending"));
  if (!pending.ok) return `pending: ${pending.error}`;
  return { server: repaired.workspaces[0]?.todos ?? [], version, pending: pending.ops };
}

function readRecords(stored: unknown, log: Log, base?: StoredBase): Map<string, SyncRecord> {
  const records = new Map<string, SyncRecord>();
  if (stored === undefined) return records;
  if (!isRecord(stored)) {
    log.warn("tasklark: stored sync records are unreadable, left out");
    return records;
  }
  for (const [id, value] of Object.entries(stored)) {
    const record = readRecord(value, id, base, log);
    if (typeof record === "string") log.warn(`tasklark: stored sync record ${id} left out: ${record}`);
    else records.set(id, record);
  }
  return records;
}

/**
 * The records of `sharedSync`; a broken one is left out with a console line, the rest stand. `base`:
 * the list as it was loaded, which the records' references point into.
 */
export function loadSyncRecords(storage: StorageLike, log: Log, base?: StoredBase): Map<string, SyncRecord> {
  return readRecords(readJson(storage, SHARED_SYNC_KEY), log, base);
}

/** Every record with its in-flight batch ahead of its pending operations, so a cut-off send is resent. */
function recordsJson(
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
): Record<string, unknown> {
  const out: [string, unknown][] = [];
  for (const [id, record] of records) {
    const inflight = live.get(id)?.inflight ?? [];
    out.push([
      id,
      { server: record.server, version: record.version, pending: [...inflight, ...record.pending] },
    ]);
  }
  return Object.fromEntries(out);
}

/** The JSON text of a server copy: a reference for each root the workspace holds alike, else the root. */
function serverText(
  server: readonly Todo[],
  workspaceTodos: readonly Todo[] | undefined,
  texts: ListText,
  roots: SameRoots,
): string {
  let text = "[";
  for (const root of server) {
    const reference = roots.reference(root, workspaceTodos);
    text += text.length === 1 ? "" : ",";
    text += reference === undefined ? texts.rootText(root) : JSON.stringify(reference);
  }
  return text + "]";
}

/**
 * The records' JSON text, with each server copy's root to-dos written by `texts`: kept by identity, a
 * snapshot that changed one to-do writes that root, and links the others' texts. Roots that the
 * workspace of `list` holds alike are written as references to it.
 */
export function recordsText(
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
  texts: ListText,
  list: WorkspaceList = [],
  roots: SameRoots = new SameRoots(),
): string {
  // The object JSON.stringify would be given, for its order of keys.
  const json = recordsJson(records, live);
  let text = "{";
  for (const id of Object.keys(json)) {
    const { server, version, pending } = json[id] as {
      server: readonly Todo[];
      version: number;
      pending: Op[];
    };
    const written = serverText(server, todosOf(list, id), texts, roots);
    text += `${text.length === 1 ? "" : ","}${JSON.stringify(id)}:{"server":${written}`;
    text += `,"version":${JSON.stringify(version)},"pending":${JSON.stringify(pending)}}`;
  }
  return text + "}";
}

export function saveSyncRecords(
  storage: StorageLike,
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
  texts: ListText = new ListText(),
  list: WorkspaceList = [],
  roots: SameRoots = new SameRoots(),
): void {
  storage.setItem(SHARED_SYNC_KEY, recordsText(records, live, texts, list, roots));
}

function readParked(storage: StorageLike): Record<string, unknown> {
  const parked = readJson(storage, SHARED_SYNC_PARKED_KEY);
  return isRecord(parked) ? parked : {};
}

const without = (parked: Record<string, unknown>, userId: string): Record<string, unknown> =>
  Object.fromEntries(Object.entries(parked).filter(([id]) => id !== userId));

function saveParked(storage: StorageLike, parked: Record<string, unknown>): void {
  if (Object.keys(parked).length === 0) storage.removeItem(SHARED_SYNC_PARKED_KEY);
  else storage.setItem(SHARED_SYNC_PARKED_KEY, JSON.stringify(parked));
}

/** Keeps one account's records, unsent operations and all, until that account signs in again. */
export function parkRecords(
  storage: StorageLike,
  userId: string,
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
): void {
  const others = without(readParked(storage), userId);
  saveParked(storage, records.size === 0 ? others : { ...others, [userId]: recordsJson(records, live) });
}

/** The records kept for this account, taken out of the parked ones; none when there are none. */
export function unparkRecords(storage: StorageLike, userId: string, log: Log): Map<string, SyncRecord> {
  const parked = readParked(storage);
  if (!Object.hasOwn(parked, userId)) return new Map();
  const records = readRecords(parked[userId], log);
  saveParked(storage, without(parked, userId));
  return records;
}

/** The user id the stored records were made under, or null (none recorded). */
export function loadRecordsAccount(storage: StorageLike): string | null {
  return storage.getItem(SHARED_SYNC_ACCOUNT_KEY);
}

export function saveRecordsAccount(storage: StorageLike, userId: string | null): void {
  if (userId === null) storage.removeItem(SHARED_SYNC_ACCOUNT_KEY);
  else storage.setItem(SHARED_SYNC_ACCOUNT_KEY, userId);
}
