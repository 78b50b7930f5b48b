// What every concern of the sync engine shares: the host's callbacks, the client, the records per shared
// workspace (stored in local storage) and their in-memory state, and the calls one concern makes of another.

import { ListText } from "../../store/listText";
import type { StorageLike } from "../../store/storage";
import { HttpError } from "../errors";
import type { Op } from "../ops";
import type { WorkspaceSnapshot } from "../serverRecords";
import type { SyncClient } from "../SyncClient";
import type { Account, LiveSyncState, SyncHost, SyncRecord } from "./engineTypes";
import { SameRoots } from "./sameRoots";
import { saveSyncRecords } from "./storedSync";
import { TouchLedger } from "./touchLedger";

export type EngineClient = Pick<
  SyncClient,
  "base" | "api" | "fetchAccount" | "signInWithServerConfig" | "signOutOfHost" | "getAccessToken"
>;

export type EngineConsole = Pick<Console, "warn" | "error">;

/** The workspace is gone for this user: deleted, or they were taken out of it. */
export const isGoneError = (error: unknown): boolean =>
  error instanceof HttpError && (error.status === 404 || error.status === 403);

/** Answers that say nothing about the batch or the workspace: the server or the token is in trouble. */
export const isServerTrouble = (error: unknown): boolean =>
  error instanceof HttpError && (error.status >= 500 || error.status === 401);

/** What one concern of the engine asks of another. */
export interface EngineCalls {
  setAccount(account: Account | null): void;
  refresh(): Promise<void>;
  flush(): Promise<void>;
  /** Fetches one workspace; `force` applies it also at the record's own version. */
  pull(id: string, force?: boolean): Promise<void>;
  /** The hub announced a change of the workspace (`version`: the change's, if the server says it). */
  changed(id: string, version: unknown): void;
  /** A batch of the workspace is answered or failed: a change announced meanwhile may need fetching. */
  batchEnded(id: string): void;
  applySnapshot(snapshot: WorkspaceSnapshot, sent?: readonly Op[], force?: boolean): void;
  /** Takes the workspace out of the list and the records; `notify` tells the user it went. */
  drop(id: string, notify: boolean): void;
  /** Makes the workspace the user's own, as the list shows it (unsent changes too), and tells them. */
  keepApart(id: string): void;
  fail(error: unknown): void;
  learnNames(ids: readonly string[]): void;
  forgetPresence(id: string): void;
}

export class EngineState {
  readonly live = new Map<string, LiveSyncState>();
  account: Account | null = null;
  /** Ids being shared now: no answer about them counts until the share ends. */
  readonly creating = new Set<string>();
  /** Ids the user is leaving or removing: their going is no news to them. */
  readonly expected = new Set<string>();
  /**
   * Sign-ins underway. The host may hand out the newcomer's token before the page hears who signed
   * in: a request made meanwhile would speak for the newcomer while its answer is taken as the
   * current account's (a workspace "gone", the queue with it). Nothing is asked until it ends.
   */
  signingIn = 0;
  /** Bumped by start and stop: callbacks of an earlier run end there. */
  generation = 0;
  /** Share, leave, remove and stop sharing: answers older than these must not undo them. */
  readonly touches = new TouchLedger();
  /** The stored text of the server copies' root to-dos, kept by identity. */
  private readonly texts = new ListText();

  constructor(
    readonly host: SyncHost,
    readonly client: EngineClient,
    readonly storage: StorageLike,
    readonly console: EngineConsole,
    readonly records: Map<string, SyncRecord>,
    /** Which roots of the server copies the list holds alike, and their sums, kept by identity. */
    readonly roots: SameRoots = new SameRoots(),
  ) {}

  liveOf(id: string): LiveSyncState {
    let live = this.live.get(id);
    if (live === undefined) {
      live = { inflight: null, local: undefined };
      this.live.set(id, live);
    }
    return live;
  }

  persist(): void {
    try {
      saveSyncRecords(this.storage, this.records, this.live, this.texts, this.host.workspaces(), this.roots);
    } catch (error) {
      this.console.error("tasklark: the sync queue could not be stored", error);
    }
  }

  unsynced(): number {
    let count = 0;
    for (const [id, record] of this.records)
      count += record.pending.length + (this.live.get(id)?.inflight?.length ?? 0);
    return count;
  }

  /** "online" after a request that worked, unless some workspace's changes are not getting through. */
  reachedServer(): void {
    this.host.status([...this.live.values()].some((live) => live.stalled === true) ? "offline" : "online");
  }

  /** Requests may go out: someone is signed in and no sign-in is underway. */
  mayAsk(): boolean {
    return this.account !== null && this.signingIn === 0;
  }

  hasSharedWorkspace(): boolean {
    return this.host.workspaces().some((workspace) => workspace.shared !== undefined);
  }
}
