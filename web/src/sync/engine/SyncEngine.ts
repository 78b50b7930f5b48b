// The one sync engine of the main window: keeps every shared workspace of the store in step with the
// sync server, queues local changes per workspace (kept in local storage), sends one batch per
// workspace at a time, rebases what is unsent on every newer snapshot, and tracks presence on the hub.

import type { StorageLike } from "../../store/storage";
import { defaultStorage } from "../../store/storage";
import type { Workspace } from "../../store/types";
import { syncClient } from "../client";
import { HttpError, SignInRequiredError } from "../errors";
import { keepUnchanged } from "../keepUnchanged";
import { applyOps, compactOps, diffTodos, type Op } from "../ops";
import type { WorkspaceSnapshot } from "../serverRecords";
import type { SyncClient } from "../SyncClient";
import {
  FLUSH_DELAY_MS,
  FOCUS_GATE_MS,
  PRESENCE_DELAY_MS,
  REFRESH_INTERVAL_MS,
  RETRY_DELAY_MS,
  directoryName,
  type Account,
  type Directory,
  type LiveSyncState,
  type PresenceLocation,
  type SyncHost,
  type SyncRecord,
  type SyncStatus,
} from "./engineTypes";
import { createSignalRHub, isConnected, type CreateHub, type HubLike } from "./hubConnection";
import {
  removeEveryShared,
  removeShared,
  shareInto,
  snapshotIntoHistory,
  snapshotIntoList,
  unshare,
} from "./listChanges";
import { browserPage, type PageEvents } from "./pageEvents";
import { PresenceBook, readPresenceSnapshot } from "./presenceBook";
import { newSharedId } from "./sharedMeta";
import {
  loadDirectory,
  loadRecordsAccount,
  loadSyncRecords,
  saveDirectory,
  saveRecordsAccount,
  saveSyncRecords,
} from "./storedSync";
import { TouchLedger } from "./touchLedger";

export type EngineClient = Pick<
  SyncClient,
  "base" | "api" | "fetchAccount" | "signInWithServerConfig" | "signOutOfHost" | "getAccessToken"
>;

export interface SyncEngineOptions {
  readonly client?: EngineClient;
  readonly storage?: StorageLike;
  readonly createHub?: CreateHub;
  readonly page?: PageEvents;
  readonly now?: () => number;
  readonly console?: Pick<Console, "warn" | "error">;
}

/** The workspace is gone for this user: deleted, or they were taken out of it. */
export const isGoneError = (error: unknown): boolean =>
  error instanceof HttpError && (error.status === 404 || error.status === 403);

/** Answers that say nothing about the batch or the workspace: the server or the token is in trouble. */
const isServerTrouble = (error: unknown): boolean =>
  error instanceof HttpError && (error.status >= 500 || error.status === 401);

type Timer = ReturnType<typeof setTimeout>;

export class SyncEngine {
  private readonly client: EngineClient;
  private readonly storage: StorageLike;
  private readonly createHub: CreateHub;
  private readonly page: PageEvents;
  private readonly now: () => number;
  private readonly console: Pick<Console, "warn" | "error">;

  private readonly records: Map<string, SyncRecord>;
  private readonly live = new Map<string, LiveSyncState>();
  private account: Account | null = null;
  private hub: HubLike | null = null;
  private readonly creating = new Set<string>();
  private readonly expected = new Set<string>();
  private generation = 0;
  private flushTimer: Timer | undefined;
  private retryTimer: Timer | undefined;
  private refreshTimer: ReturnType<typeof setInterval> | undefined;
  private hereTimer: Timer | undefined;
  private refreshing: { readonly account: Account; readonly done: Promise<void> } | null = null;
  private readonly pulling = new Map<string, { again: boolean; force: boolean; done: Promise<void> }>();
  private location: PresenceLocation | null = null;
  private reported = "";
  private readonly presence = new PresenceBook();
  private lastFocusRefresh = 0;
  private unlisten: (() => void) | undefined;
  /** Share, leave, remove and stop sharing: answers older than these must not undo them. */
  private readonly touches = new TouchLedger();
  private names: Directory["names"];
  /** People a workspace named before the directory knew them; each is asked about once. */
  private readonly namesAsked = new Set<string>();

  constructor(
    private readonly host: SyncHost,
    options: SyncEngineOptions = {},
  ) {
    this.client = options.client ?? syncClient;
    this.storage = options.storage ?? defaultStorage();
    this.createHub = options.createHub ?? createSignalRHub;
    this.page = options.page ?? browserPage();
    this.now = options.now ?? (() => Date.now());
    this.console = options.console ?? globalThis.console;
    this.records = loadSyncRecords(this.storage, this.console);
    this.names = loadDirectory(this.storage).names;
  }

  // Lifecycle

  start(): void {
    const generation = ++this.generation;
    this.refreshTimer = setInterval(() => void this.refresh(), REFRESH_INTERVAL_MS);
    this.unlisten = this.page.listen(
      () => this.onFocus(),
      () => this.report(),
    );
    this.client.fetchAccount().then(
      (account) => generation === this.generation && this.setAccount(account),
      () => generation === this.generation && this.setAccount(null),
    );
  }

  stop(): void {
    this.generation += 1;
    clearInterval(this.refreshTimer);
    clearTimeout(this.flushTimer);
    clearTimeout(this.retryTimer);
    clearTimeout(this.hereTimer);
    this.unlisten?.();
    this.unlisten = undefined;
    this.dropHub();
  }

  setAccount(account: Account | null): void {
    if (account !== null) this.claimRecords(account);
    this.account = account;
    this.host.account(account);
    this.dropHub();
    this.presence.clear();
    this.publishPresence();
    if (account === null) {
      const shared = this.host.workspaces().some((workspace) => workspace.shared !== undefined);
      this.host.status(shared ? "signInRequired" : "signedOut");
      return;
    }
    this.host.status("connecting");
    this.connect(this.generation);
    void this.refresh();
  }

  /**
   * Operations queued under one account are never sent under another: when someone else signs in, the
   * shared workspaces and unsent operations of the earlier account are dropped (the sign-out question
   * warns of the same loss), with a console line that counts them.
   */
  private claimRecords(account: Account): void {
    const owner = loadRecordsAccount(this.storage);
    if (owner !== null && owner !== account.id && (this.records.size > 0 || this.hasSharedWorkspace())) {
      this.console.warn(
        `tasklark: ${this.unsynced()} unsynced changes of another account were discarded at sign-in`,
      );
      this.forgetEverything();
    }
    if (owner !== account.id) saveRecordsAccount(this.storage, account.id);
  }

  private hasSharedWorkspace(): boolean {
    return this.host.workspaces().some((workspace) => workspace.shared !== undefined);
  }

  private forgetEverything(): void {
    this.records.clear();
    this.live.clear();
    this.persist();
    this.host.applyRemote(removeEveryShared);
  }

  unsynced(): number {
    let count = 0;
    for (const [id, record] of this.records)
      count += record.pending.length + (this.live.get(id)?.inflight?.length ?? 0);
    return count;
  }

  // Local changes

  localChanged(list: readonly Workspace[]): void {
    const unseen = new Set(this.records.keys());
    let queued = false;
    for (const workspace of list) {
      if (workspace.shared === undefined) continue;
      const id = workspace.shared.id;
      unseen.delete(id);
      const record = this.records.get(id);
      if (record === undefined) continue;
      const live = this.liveOf(id);
      live.local ??= applyOps(record.server, [...(live.inflight ?? []), ...record.pending]);
      if (workspace.todos === live.local) continue;
      const ops = diffTodos(live.local, workspace.todos);
      live.local = workspace.todos;
      if (ops.length > 0) {
        record.pending.push(...ops);
        queued = true;
      }
    }
    if (queued) {
      this.persist();
      clearTimeout(this.flushTimer);
      this.flushTimer = setTimeout(() => void this.flush(), FLUSH_DELAY_MS);
    }
    // A record whose workspace is missing locally (an import replaced the list) comes back from the server.
    for (const id of unseen) if (this.account !== null && !this.creating.has(id)) void this.pull(id);
  }

  // Sending

  /** Sends every workspace's queue, one batch per workspace at a time, until nothing sendable is left. */
  private async flush(): Promise<void> {
    for (;;) {
      for (const id of [...this.records.keys()]) {
        if (this.account === null) return;
        const record = this.records.get(id);
        const live = this.liveOf(id);
        if (record === undefined || live.inflight !== null || record.pending.length === 0) continue;
        if (!(await this.send(id, record, live))) return;
      }
      if (this.account === null) return;
      const more = [...this.records].some(
        ([id, record]) => record.pending.length > 0 && (this.live.get(id)?.inflight ?? null) === null,
      );
      if (!more) return;
    }
  }

  /** One batch; false when the flush must end here. */
  private async send(id: string, record: SyncRecord, live: LiveSyncState): Promise<boolean> {
    const batch = compactOps(record.pending);
    record.pending = [];
    live.inflight = batch;
    let answer: WorkspaceSnapshot;
    try {
      answer = await this.client.api.ops(id, batch);
    } catch (error) {
      live.inflight = null;
      const current = this.records.get(id) === record;
      if (isGoneError(error)) {
        if (current) this.drop(id, true);
        return true;
      }
      if (error instanceof HttpError && error.status === 400) {
        this.console.error("tasklark server refused changes:", error.message, batch);
        this.persist();
        // The refused edit is still in the local tree: the server's copy replaces it, also at the same version.
        if (current) void this.pull(id, true);
        return true;
      }
      if (current) record.pending.unshift(...batch);
      this.persist();
      this.fail(error);
      return false;
    }
    live.inflight = null;
    // Left, removed, unshared or signed out meanwhile: the answer must not bring the workspace back.
    if (this.records.get(id) !== record) return true;
    this.host.status("online");
    this.applySnapshot(answer, batch);
    return true;
  }

  // Receiving

  /** `force`: also at the record's own version (after a refused batch, to take the refused edit back). */
  private applySnapshot(snapshot: WorkspaceSnapshot, sent?: readonly Op[], force = false): void {
    const id = snapshot.id;
    const todos = snapshot.todos;
    const list = this.host.workspaces();
    let record = this.records.get(id);
    if (record !== undefined) {
      const inList = list.some((workspace) => workspace.shared?.id === id);
      if (snapshot.version < record.version) return;
      if (snapshot.version === record.version && inList && !force) return;
    }
    const live = this.liveOf(id);
    let delta: Op[] = [];
    if (record !== undefined) {
      if (sent !== undefined) delta = diffTodos(applyOps(record.server, sent), todos);
      else if (live.inflight === null) delta = diffTodos(record.server, todos);
    } else {
      record = { server: [], version: 0, pending: [] };
      this.records.set(id, record);
    }
    record.server = todos;
    record.version = snapshot.version;
    const previous = live.local;
    const next = keepUnchanged(
      previous ?? [],
      applyOps(todos, [...(live.inflight ?? []), ...record.pending]),
    );
    live.local = next;
    this.persist();
    this.host.applyRemote(
      snapshotIntoList(snapshot, next, previous),
      snapshotIntoHistory(snapshot, delta, next),
    );
  }

  /** Fetches one workspace; a change announced while it runs fetches it once more after. */
  private pull(id: string, force = false): Promise<void> {
    const running = this.pulling.get(id);
    if (running !== undefined) {
      running.again = true;
      running.force ||= force;
      return running.done;
    }
    const entry = { again: true, force, done: Promise.resolve() };
    this.pulling.set(id, entry);
    entry.done = (async () => {
      try {
        while (entry.again) {
          entry.again = false;
          const forced = entry.force;
          entry.force = false;
          await this.pullOnce(id, forced);
        }
      } finally {
        this.pulling.delete(id);
      }
    })();
    return entry.done;
  }

  private async pullOnce(id: string, force: boolean): Promise<void> {
    const mark = this.touches.mark();
    try {
      const snapshot = await this.client.api.workspace(id);
      if (this.touches.since(id, mark)) return;
      // Asked after the user's own leave or delete ended: they are in it again, so its going later
      // is news to them.
      this.expected.delete(id);
      this.applySnapshot(snapshot, undefined, force);
      this.host.status("online");
      this.learnNames([snapshot.owner, ...snapshot.members]);
    } catch (error) {
      if (this.touches.since(id, mark)) return;
      if (isGoneError(error)) this.drop(id, true);
      else this.fail(error);
    }
  }

  /**
   * A workspace shared by someone who came to the server after this user's last state names people the
   * directory does not know: without a fresh state they would show as "Someone" until the next refresh.
   */
  private learnNames(ids: readonly string[]): void {
    const unknown = ids.filter(
      (id) => directoryName(this.names, id) === undefined && !this.namesAsked.has(id),
    );
    if (unknown.length === 0) return;
    for (const id of unknown) this.namesAsked.add(id);
    void this.refresh();
  }

  // Refresh

  /** Single-flight per account; never fails. */
  refresh(): Promise<void> {
    const account = this.account;
    if (account === null) return Promise.resolve();
    if (this.refreshing?.account === account) return this.refreshing.done;
    const entry = {
      account,
      done: this.doRefresh(account).finally(() => {
        if (this.refreshing === entry) this.refreshing = null;
      }),
    };
    this.refreshing = entry;
    return entry.done;
  }

  private async doRefresh(account: Account): Promise<void> {
    const mark = this.touches.mark();
    try {
      const state = await this.client.api.state();
      if (this.account !== account) return;
      this.host.status("online");
      const directory = {
        members: state.members,
        names: Object.fromEntries(state.people.map((person) => [person.id, person.name])),
      };
      saveDirectory(this.storage, directory);
      this.names = directory.names;
      this.host.directory(directory);

      const onServer = new Set(state.workspaces.map((entry) => entry.id));
      const list = this.host.workspaces();
      // Ids being created, or shared, left, removed or unshared since the state was asked for, stand.
      const settled = (id: string) => !this.creating.has(id) && !this.touches.since(id, mark);
      const gone = new Set<string>();
      for (const workspace of list) {
        const id = workspace.shared?.id;
        if (id !== undefined && !onServer.has(id) && settled(id)) gone.add(id);
      }
      for (const id of gone) this.drop(id, true);
      for (const id of [...this.records.keys()]) if (!onServer.has(id) && settled(id)) this.drop(id, false);
      for (const entry of state.workspaces) {
        if (!settled(entry.id) || this.account !== account) continue;
        const record = this.records.get(entry.id);
        const listed = list.some((workspace) => workspace.shared?.id === entry.id);
        if (record === undefined || !listed || entry.version > record.version) await this.pull(entry.id);
      }
      if (this.account === account) await this.flush();
    } catch (error) {
      if (this.account !== account) return;
      if (error instanceof HttpError && error.status === 403) this.host.status("denied");
      else this.fail(error);
    }
  }

  private drop(id: string, notify: boolean): void {
    const workspace = this.host.workspaces().find((w) => w.shared?.id === id);
    this.records.delete(id);
    this.live.delete(id);
    this.presence.forget(id);
    this.publishPresence();
    this.persist();
    this.host.applyRemote(removeShared(id));
    if (!notify || workspace?.shared === undefined) return;
    if (this.expected.delete(id)) return;
    this.host.removed(workspace.name, workspace.shared.owner);
  }

  private fail(error: unknown): void {
    if (error instanceof SignInRequiredError) {
      this.setAccount(null);
      return;
    }
    if (error instanceof HttpError) {
      this.console.error(`tasklark server: ${error.status} ${error.message}`);
      if (!isServerTrouble(error)) return;
    }
    this.host.status("offline");
    clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => void this.refresh(), RETRY_DELAY_MS);
  }

  private onFocus(): void {
    const now = this.now();
    if (this.lastFocusRefresh !== 0 && now - this.lastFocusRefresh < FOCUS_GATE_MS) return;
    this.lastFocusRefresh = now;
    void this.refresh();
  }

  // Calls of the views

  async share(workspace: Workspace, members: readonly string[]): Promise<void> {
    const id = newSharedId();
    this.creating.add(id);
    try {
      await this.touches.around(id, async () => {
        const answer = await this.call(() =>
          this.client.api.create({
            id,
            name: workspace.name,
            ...(workspace.color === undefined ? {} : { color: workspace.color }),
            members,
            todos: workspace.todos,
          }),
        );
        this.records.set(id, { server: answer.todos, version: answer.version, pending: [] });
        this.persist();
        this.host.applyRemote(shareInto(workspace, answer));
        this.host.clearHistory();
      });
    } finally {
      this.creating.delete(id);
    }
  }

  async setMembers(id: string, members: readonly string[]): Promise<void> {
    this.applySnapshot(await this.call(() => this.client.api.setMembers(id, members)));
  }

  async update(id: string, name: string, color: string | null): Promise<void> {
    this.applySnapshot(await this.call(() => this.client.api.update(id, name, color)));
  }

  leave(id: string): Promise<void> {
    return this.touches.around(id, async () => {
      await this.expect(id, () => this.client.api.leave(id));
      this.drop(id, false);
    });
  }

  remove(id: string): Promise<void> {
    return this.touches.around(id, async () => {
      await this.expect(id, () => this.client.api.remove(id));
      this.drop(id, false);
    });
  }

  stopSharing(id: string): Promise<void> {
    return this.touches.around(id, async () => {
      await this.expect(id, () => this.client.api.remove(id));
      this.records.delete(id);
      this.live.delete(id);
      this.persist();
      this.host.applyRemote(unshare(id));
    });
  }

  async signIn(): Promise<void> {
    this.setAccount(await this.client.signInWithServerConfig());
  }

  async signOut(): Promise<void> {
    await this.call(() => this.client.signOutOfHost());
    this.forgetEverything();
    saveRecordsAccount(this.storage, null);
    this.setAccount(null);
  }

  private async call<T>(request: () => Promise<T>): Promise<T> {
    try {
      return await request();
    } catch (error) {
      if (error instanceof SignInRequiredError) this.setAccount(null);
      throw error;
    }
  }

  private async expect(id: string, request: () => Promise<void>): Promise<void> {
    this.expected.add(id);
    try {
      await this.call(request);
    } catch (error) {
      this.expected.delete(id);
      throw error;
    }
  }

  // The hub and presence

  private connect(generation: number): void {
    const hub = this.createHub(`${this.client.base}/api/changes`, () => this.client.getAccessToken());
    this.hub = hub;
    hub.on("changed", (id: unknown) => {
      if (typeof id === "string" && !this.creating.has(id)) void this.pull(id);
    });
    hub.on("presence", (id: unknown, value: unknown) => {
      const snapshot = readPresenceSnapshot(value);
      if (this.hub === hub && typeof id === "string" && snapshot !== null) this.applyPresence(snapshot, [id]);
    });
    hub.onreconnected(() => this.hubUp(hub));
    hub.onreconnecting(() => {
      if (this.hub === hub) this.clearPresence();
    });
    hub.onclose(() => {
      if (this.hub !== hub) return;
      this.clearPresence();
      if (this.generation === generation) this.restartHubLater(hub, generation);
    });
    this.startHub(hub, generation);
  }

  private startHub(hub: HubLike, generation: number): void {
    hub.start().then(
      () => this.hubUp(hub),
      () => {
        if (this.hub === hub && this.generation === generation) this.restartHubLater(hub, generation);
      },
    );
  }

  private restartHubLater(hub: HubLike, generation: number): void {
    setTimeout(() => {
      if (this.hub === hub) this.startHub(hub, generation);
    }, RETRY_DELAY_MS);
  }

  private hubUp(hub: HubLike): void {
    if (this.hub !== hub) return;
    this.reported = "";
    this.report();
    hub.invoke("Presence").then(
      (value: unknown) => {
        const snapshot = readPresenceSnapshot(value);
        if (this.hub === hub && snapshot !== null) this.applyPresence(snapshot, this.records.keys());
      },
      () => {},
    );
    void this.refresh();
  }

  private dropHub(): void {
    const hub = this.hub;
    this.hub = null;
    hub?.stop().catch(() => {});
  }

  setLocation(location: PresenceLocation | null): void {
    this.location = location === null ? null : { workspace: location.workspace, todo: location.todo ?? null };
    clearTimeout(this.hereTimer);
    this.hereTimer = setTimeout(() => this.report(), PRESENCE_DELAY_MS);
  }

  private report(): void {
    const hub = this.hub;
    if (hub === null || !isConnected(hub)) return;
    const location = this.page.hidden() ? null : this.location;
    const text = JSON.stringify(location);
    if (text === this.reported) return;
    this.reported = text;
    hub.invoke("Here", location?.workspace ?? null, location?.todo ?? null).catch(() => {
      if (this.reported === text) this.reported = "";
    });
  }

  private applyPresence(snapshot: Parameters<PresenceBook["apply"]>[0], ids: Iterable<string>): void {
    this.presence.apply(snapshot, ids);
    this.publishPresence();
  }

  private clearPresence(): void {
    this.presence.clear();
    this.publishPresence();
  }

  private publishPresence(): void {
    this.host.presence(this.presence.publish(this.account?.id ?? null));
  }

  // Records

  private liveOf(id: string): LiveSyncState {
    let live = this.live.get(id);
    if (live === undefined) {
      live = { inflight: null, local: undefined };
      this.live.set(id, live);
    }
    return live;
  }

  private persist(): void {
    try {
      saveSyncRecords(this.storage, this.records, this.live);
    } catch (error) {
      this.console.error("tasklark: the sync queue could not be stored", error);
    }
  }
}

export type { SyncStatus };
