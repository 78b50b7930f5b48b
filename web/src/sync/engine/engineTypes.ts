// The sync engine's records, timings and the callbacks it makes into the main window.

import type { ListChange } from "../../store/TodoStore";
import type { Todo, WorkspaceList } from "../../store/types";
import type { Account, SyncStatus } from "../../views/common/syncState";
import type { Op } from "../ops";
import type { Person, PresenceEntry, PresenceSnapshot } from "../serverRecords";

export type { PresenceEntry, PresenceSnapshot };

export type { Account, SyncStatus };

/** Wait after the last local change that queued operations before sending. */
export const FLUSH_DELAY_MS = 400;
/** Refresh after a network failure; restart of a closed or failed hub; cap of the reconnect delay. */
export const RETRY_DELAY_MS = 30_000;
export const REFRESH_INTERVAL_MS = 300_000;
/** Wait after a location change before it is reported. */
export const PRESENCE_DELAY_MS = 250;
/** Least time between two refreshes caused by window focus. */
export const FOCUS_GATE_MS = 30_000;

/** What the engine keeps (and stores) per shared workspace id. */
export interface SyncRecord {
  /** The root to-dos as the server last confirmed them. */
  server: readonly Todo[];
  version: number;
  /** Operations not yet sent. */
  pending: Op[];
}

/** Per shared workspace id, in memory only. */
export interface LiveSyncState {
  /** The batch being sent, or null. */
  inflight: Op[] | null;
  /** The to-do tree the engine last compared against; unset until first needed. */
  local: readonly Todo[] | undefined;
  /**
   * After a refused batch: how many operations at the head of the queue were in it, and the most the
   * next batch may hold, so the refused one is found by halving and the others still go.
   */
  suspect?: { count: number; most: number };
  /**
   * After a batch got no answer in time: the most operations the next batch may hold, halved with each
   * time-out until the queue is through, so a slow uplink still gets every change up.
   */
  slow?: number;
  /** A batch timed out and none has been answered since: the changes are not getting through. */
  stalled?: boolean;
}

export interface Directory {
  /** Who can be picked for sharing. */
  readonly members: readonly Person[];
  /** User id → display name. */
  readonly names: Readonly<Record<string, string>>;
}

/** Where this user is: a shared workspace id and a to-do id or null. */
export interface PresenceLocation {
  readonly workspace: string;
  readonly todo: number | null;
}

export interface PresenceMark {
  readonly user: string;
  readonly todo: number | null;
}

/** The directory's name for a user id, if it has one (never a name inherited from Object). */
export function directoryName(names: Directory["names"], id: string): string | undefined {
  return Object.hasOwn(names, id) ? names[id] : undefined;
}

/** Shared id → who else is there; no empty lists, never the signed-in user. */
export type PresenceMap = Readonly<Record<string, readonly PresenceMark[]>>;

/** The callbacks the engine is given (`useSync` supplies them). */
export interface SyncHost {
  workspaces(): WorkspaceList;
  applyRemote(change: ListChange, historyChange?: ListChange): void;
  clearHistory(): void;
  account(account: Account | null): void;
  status(status: SyncStatus): void;
  directory(directory: Directory): void;
  removed(name: string, owner: string): void;
  /** The server refused changes of this workspace, which were taken back: its reason for each. */
  refused(name: string, reasons: readonly string[]): void;
  /**
   * The server answered a shared workspace with another owner's workspace under its id: the local copy,
   * with the changes not sent yet, was kept as a workspace of the user's own.
   */
  replaced(name: string): void;
  presence(presence: PresenceMap): void;
}
