// The one sync engine of the main window: keeps every shared workspace of the store in step with the
// sync server, queues local changes per workspace (kept in local storage), sends one batch per
// workspace at a time, rebases what is unsent on every newer snapshot, and tracks presence on the hub.
// This class holds the account and the calls of the views; each other concern has its own file.

import type { StorageLike } from "../../store/storage";
import { defaultStorage } from "../../store/storage";
import type { Workspace, WorkspaceList } from "../../store/types";
import { syncClient } from "../client";
import { SignInRequiredError } from "../errors";
import type { Account, PresenceLocation, SyncHost, SyncStatus } from "./engineTypes";
import { EngineState, type EngineCalls, type EngineClient, type EngineConsole } from "./engineState";
import { createSignalRHub, type CreateHub } from "./hubConnection";
import { HubLink } from "./hubLink";
import { removeEveryShared, shareInto, unshare } from "./listChanges";
import { browserPage, type PageEvents } from "./pageEvents";
import { Inbox } from "./receiving";
import { Refresher } from "./refreshing";
import { Outbox } from "./sending";
import { SameRoots } from "./sameRoots";
import { newSharedId } from "./sharedMeta";
import {
  loadRecordsAccount,
  loadSyncRecords,
  parkRecords,
  saveRecordsAccount,
  unparkRecords,
} from "./storedSync";

export { isGoneError, type EngineClient } from "./engineState";

export interface SyncEngineOptions {
  readonly client?: EngineClient;
  readonly storage?: StorageLike;
  readonly createHub?: CreateHub;
  readonly page?: PageEvents;
  readonly now?: () => number;
  readonly console?: EngineConsole;
  /** The list as the store loaded it, which the stored records point into (else the host's list). */
  readonly storedList?: WorkspaceList;
}

export class SyncEngine {
  private readonly state: EngineState;
  private readonly page: PageEvents;
  private readonly outbox: Outbox;
  private readonly inbox: Inbox;
  private readonly refresher: Refresher;
  private readonly hub: HubLink;
  private unlisten: (() => void) | undefined;

  constructor(host: SyncHost, options: SyncEngineOptions = {}) {
    const storage = options.storage ?? defaultStorage();
    const log = options.console ?? globalThis.console;
    const roots = new SameRoots();
    const list = options.storedList ?? host.workspaces();
    this.state = new EngineState(
      host,
      options.client ?? syncClient,
      storage,
      log,
      loadSyncRecords(storage, log, { list, roots }),
      roots,
    );
    this.page = options.page ?? browserPage();
    const calls: EngineCalls = {
      setAccount: (account) => this.setAccount(account),
      refresh: () => this.refresher.refresh(),
      flush: () => this.outbox.flush(),
      pull: (id, force) => this.inbox.pull(id, force),
      changed: (id, version) => this.inbox.changed(id, version),
      batchEnded: (id) => this.inbox.batchEnded(id),
      applySnapshot: (snapshot, sent, force) => this.inbox.applySnapshot(snapshot, sent, force),
      drop: (id, notify) => this.refresher.drop(id, notify),
      keepApart: (id) => this.refresher.keepApart(id),
      fail: (error) => this.refresher.fail(error),
      learnNames: (ids) => this.refresher.learnNames(ids),
      forgetPresence: (id) => this.hub.forgetPresence(id),
    };
    this.outbox = new Outbox(this.state, calls);
    this.inbox = new Inbox(this.state, calls);
    this.refresher = new Refresher(this.state, calls, options.now ?? (() => Date.now()));
    this.hub = new HubLink(this.state, calls, options.createHub ?? createSignalRHub, this.page);
  }

  // Lifecycle

  /** `account`: the host's answer, when the caller has asked for it already. */
  start(account: Promise<Account | null> = this.state.client.fetchAccount()): void {
    const state = this.state;
    const generation = ++state.generation;
    this.refresher.start();
    this.unlisten = this.page.listen(
      () => this.refresher.onFocus(),
      () => this.hub.report(),
    );
    account.then(
      (known) => generation === state.generation && this.setAccount(known),
      () => generation === state.generation && this.setAccount(null),
    );
  }

  stop(): void {
    this.state.generation += 1;
    this.refresher.stop();
    this.outbox.stop();
    this.hub.stop();
    this.unlisten?.();
    this.unlisten = undefined;
  }

  setAccount(account: Account | null): void {
    const state = this.state;
    if (account !== null) this.claimRecords(account);
    state.account = account;
    state.host.account(account);
    this.hub.drop();
    this.hub.clearPresence();
    if (account === null) {
      state.host.status(state.hasSharedWorkspace() ? "signInRequired" : "signedOut");
      return;
    }
    state.host.status("connecting");
    this.hub.connect(state.generation);
    void this.refresh();
  }

  /**
   * Operations queued under one account are never sent under another: when someone else signs in, the
   * earlier account's records and unsent operations are kept aside for its next sign-in and its shared
   * workspaces leave the list; the newcomer's own kept records come back, and with them, from the
   * server, their workspaces and the edits that wait in them.
   */
  private claimRecords(account: Account): void {
    const state = this.state;
    const owner = loadRecordsAccount(state.storage);
    if (owner === account.id) return;
    if (owner !== null) {
      parkRecords(state.storage, owner, state.records, state.live);
      this.forgetEverything();
    }
    for (const [id, record] of unparkRecords(state.storage, account.id, state.console))
      if (!state.records.has(id)) state.records.set(id, record);
    saveRecordsAccount(state.storage, account.id);
    state.persist();
  }

  private forgetEverything(): void {
    const state = this.state;
    state.records.clear();
    state.live.clear();
    state.persist();
    state.host.applyRemote(removeEveryShared);
  }

  unsynced(): number {
    return this.state.unsynced();
  }

  localChanged(list: readonly Workspace[]): void {
    this.outbox.localChanged(list);
  }

  refresh(): Promise<void> {
    return this.refresher.refresh();
  }

  setLocation(location: PresenceLocation | null): void {
    this.hub.setLocation(location);
  }

  // Calls of the views

  async share(workspace: Workspace, members: readonly string[]): Promise<void> {
    const state = this.state;
    const id = newSharedId();
    state.creating.add(id);
    try {
      await state.touches.around(id, async () => {
        const answer = await this.call(() =>
          state.client.api.create({
            id,
            name: workspace.name,
            ...(workspace.color === undefined ? {} : { color: workspace.color }),
            members,
            todos: workspace.todos,
          }),
        );
        state.records.set(id, { server: answer.todos, version: answer.version, pending: [] });
        state.persist();
        state.host.applyRemote(shareInto(workspace, answer));
        // Now that the list holds it as shared, the record's copy points at it.
        state.persist();
        state.host.clearHistory();
      });
    } finally {
      state.creating.delete(id);
    }
  }

  async setMembers(id: string, members: readonly string[]): Promise<void> {
    this.inbox.applySnapshot(await this.call(() => this.state.client.api.setMembers(id, members)));
  }

  async update(id: string, name: string, color: string | null): Promise<void> {
    this.inbox.applySnapshot(await this.call(() => this.state.client.api.update(id, name, color)));
  }

  leave(id: string): Promise<void> {
    return this.state.touches.around(id, async () => {
      await this.expect(id, () => this.state.client.api.leave(id));
      this.refresher.drop(id, false);
    });
  }

  remove(id: string): Promise<void> {
    return this.state.touches.around(id, async () => {
      await this.expect(id, () => this.state.client.api.remove(id));
      this.refresher.drop(id, false);
    });
  }

  stopSharing(id: string): Promise<void> {
    const state = this.state;
    return state.touches.around(id, async () => {
      await this.expect(id, () => state.client.api.remove(id));
      state.records.delete(id);
      state.live.delete(id);
      state.persist();
      state.host.applyRemote(unshare(id));
    });
  }

  async signIn(): Promise<void> {
    const state = this.state;
    state.signingIn += 1;
    let account: Account;
    try {
      account = await state.client.signInWithServerConfig();
    } catch (error) {
      state.signingIn -= 1;
      // What was held back meanwhile goes now, under the account that stays.
      if (state.signingIn === 0) void this.refresh();
      throw error;
    }
    state.signingIn -= 1;
    this.setAccount(account);
  }

  async signOut(): Promise<void> {
    await this.call(() => this.state.client.signOutOfHost());
    this.forgetEverything();
    saveRecordsAccount(this.state.storage, null);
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
    const expected = this.state.expected;
    expected.add(id);
    try {
      await this.call(request);
    } catch (error) {
      expected.delete(id);
      throw error;
    }
  }
}

export type { SyncStatus };
