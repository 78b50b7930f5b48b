// The engine's local storage: the sync records and whose account they belong to.
// Everything read back goes through the same gates as data from the server.

import { field, isCount, isRecord } from "../../store/fieldRules";
import { ListText } from "../../store/listText";
import { repairWorkspaces } from "../../store/repair";
import type { StorageLike } from "../../store/storage";
import { SHARED_SYNC_ACCOUNT_KEY, SHARED_SYNC_KEY, SHARED_SYNC_PARKED_KEY } from "../../store/storageKeys";
import type { Todo } from "../../store/types";
import type { Op } from "../ops";
import { parseOps } from "../wireInput";
import type { LiveSyncState, SyncRecord } from "./engineTypes";
import { readJson } from "./storedJson";

type Log = Pick<Console, "warn">;

/** A stored record as it must be, or the reason it is not. */
function readRecord(value: unknown): SyncRecord | string {
  if (!isRecord(value)) return "not an object";
  const version = field(value, "version");
  if (!isCount(version)) return "version is not a count";
  const server = field(value, "server");
  if (!Array.isArray(server)) return "server is not a list";
  // A tree that needs mending is not what the server confirmed: the workspace is fetched afresh instead.
  let stand = 0;
  const repaired = repairWorkspaces([{ name: "", todos: server }], { newId: () => (stand -= 1) });
  if (repaired.problems.length > 0) return `server: ${repaired.problems[0]}`;
  const pending = parseOps(field(value, "pending"));
  if (!pending.ok) return `pending: ${pending.error}`;
  return { server: repaired.workspaces[0]?.todos ?? [], version, pending: pending.ops };
}

function readRecords(stored: unknown, log: Log): Map<string, SyncRecord> {
  const records = new Map<string, SyncRecord>();
  if (stored === undefined) return records;
  if (!isRecord(stored)) {
    log.warn("tasklark: stored sync records are unreadable, left out");
    return records;
  }
  for (const [id, value] of Object.entries(stored)) {
    const record = readRecord(value);
    if (typeof record === "string") log.warn(`tasklark: stored sync record ${id} left out: ${record}`);
    else records.set(id, record);
  }
  return records;
}

/** The records of `sharedSync`; a broken one is left out with a console line, the rest stand. */
export function loadSyncRecords(storage: StorageLike, log: Log): Map<string, SyncRecord> {
  return readRecords(readJson(storage, SHARED_SYNC_KEY), log);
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

/**
 * JSON.stringify's text of the records, with each server copy's root to-dos written by `texts`: kept by
 * identity, a snapshot that changed one to-do writes that root, and links the others' texts.
 */
export function recordsText(
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
  texts: ListText,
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
    text += `${text.length === 1 ? "" : ","}${JSON.stringify(id)}:{"server":${texts.todos(server)}`;
    text += `,"version":${JSON.stringify(version)},"pending":${JSON.stringify(pending)}}`;
  }
  return text + "}";
}

export function saveSyncRecords(
  storage: StorageLike,
  records: ReadonlyMap<string, SyncRecord>,
  live: ReadonlyMap<string, LiveSyncState>,
  texts: ListText = new ListText(),
): void {
  storage.setItem(SHARED_SYNC_KEY, recordsText(records, live, texts));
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
