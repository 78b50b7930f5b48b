// The state of the server: the list of workspaces and the directory, asked for at start, on focus, on a
// timer and after trouble; workspaces that went are dropped, newer ones fetched, queues sent. Failures
// end here and set the status.

import type { ListChange } from "../../store/TodoStore";
import type { Workspace } from "../../store/types";
import { HttpError, SignInRequiredError } from "../errors";
import {
  FOCUS_GATE_MS,
  REFRESH_INTERVAL_MS,
  RETRY_DELAY_MS,
  directoryName,
  type Account,
  type Directory,
} from "./engineTypes";
import { isServerTrouble, type EngineCalls, type EngineState } from "./engineState";
import { removeShared, unshare } from "./listChanges";
import { loadDirectory, saveDirectory } from "./storedDirectory";

type Timer = ReturnType<typeof setTimeout>;

export class Refresher {
  private retryTimer: Timer | undefined;
  private refreshTimer: ReturnType<typeof setInterval> | undefined;
  private refreshing: { readonly account: Account; readonly done: Promise<void> } | null = null;
  private lastFocusRefresh = 0;
  private names: Directory["names"];
  /** People a workspace named before the directory knew them; each is asked about once. */
  private readonly namesAsked = new Set<string>();

  constructor(
    private readonly state: EngineState,
    private readonly calls: EngineCalls,
    private readonly now: () => number,
  ) {
    this.names = loadDirectory(state.storage).names;
  }

  start(): void {
    this.refreshTimer = setInterval(() => void this.refresh(), REFRESH_INTERVAL_MS);
  }

  stop(): void {
    clearInterval(this.refreshTimer);
    clearTimeout(this.retryTimer);
  }

  /** Single-flight per account; never fails. */
  refresh(): Promise<void> {
    const account = this.state.account;
    if (account === null || !this.state.mayAsk()) return Promise.resolve();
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
    const state = this.state;
    const mark = state.touches.mark();
    try {
      const answer = await state.client.api.state();
      if (state.account !== account) return;
      state.reachedServer();
      const directory = {
        members: answer.members,
        names: Object.fromEntries(answer.people.map((person) => [person.id, person.name])),
      };
      saveDirectory(state.storage, directory);
      this.names = directory.names;
      state.host.directory(directory);

      const onServer = new Set(answer.workspaces.map((entry) => entry.id));
      const list = state.host.workspaces();
      // Ids being created, or shared, left, removed or unshared since the state was asked for, stand.
      const settled = (id: string) => !state.creating.has(id) && !state.touches.since(id, mark);
      const gone = new Set<string>();
      for (const workspace of list) {
        const id = workspace.shared?.id;
        if (id !== undefined && !onServer.has(id) && settled(id)) gone.add(id);
      }
      for (const id of gone) this.drop(id, true);
      for (const id of [...state.records.keys()]) if (!onServer.has(id) && settled(id)) this.drop(id, false);
      for (const entry of answer.workspaces) {
        if (!settled(entry.id) || state.account !== account) continue;
        const record = state.records.get(entry.id);
        // The list as it stands now: the drops above and the fetches before this one changed it.
        const listed = state.host.workspaces().some((workspace) => workspace.shared?.id === entry.id);
        if (record === undefined || !listed || entry.version > record.version)
          await this.calls.pull(entry.id);
      }
      if (state.account === account) await this.calls.flush();
    } catch (error) {
      if (state.account !== account) return;
      if (error instanceof HttpError && error.status === 403) state.host.status("denied");
      else this.fail(error);
    }
  }

  /**
   * A workspace shared by someone who came to the server after this user's last state names people the
   * directory does not know: without a fresh state they would show as "Someone" until the next refresh.
   */
  learnNames(ids: readonly string[]): void {
    const unknown = ids.filter(
      (id) => directoryName(this.names, id) === undefined && !this.namesAsked.has(id),
    );
    if (unknown.length === 0) return;
    for (const id of unknown) this.namesAsked.add(id);
    void this.refresh();
  }

  drop(id: string, notify: boolean): void {
    const state = this.state;
    const workspace = this.forget(id, removeShared(id));
    if (!notify || workspace?.shared === undefined) return;
    if (state.expected.delete(id)) return;
    state.host.removed(workspace.name, workspace.shared.owner);
  }

  /**
   * The server holds another owner's workspace under this id (never the one shared here): nothing more
   * goes to it, and the copy here, unsent changes and all, stays as the user's own.
   */
  keepApart(id: string): void {
    const workspace = this.forget(id, unshare(id));
    if (workspace !== undefined) this.state.host.replaced(workspace.name);
  }

  /** Forgets the shared workspace's record and presence and changes the list; answers it as it was. */
  private forget(id: string, change: ListChange): Workspace | undefined {
    const state = this.state;
    const workspace = state.host.workspaces().find((w) => w.shared?.id === id);
    state.records.delete(id);
    state.live.delete(id);
    this.calls.forgetPresence(id);
    state.persist();
    state.host.applyRemote(change);
    return workspace;
  }

  fail(error: unknown): void {
    if (error instanceof SignInRequiredError) {
      this.calls.setAccount(null);
      return;
    }
    if (error instanceof HttpError) {
      this.state.console.error(`tasklark server: ${error.status} ${error.message}`);
      if (!isServerTrouble(error)) return;
    }
    this.state.host.status("offline");
    clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => void this.refresh(), RETRY_DELAY_MS);
  }

  onFocus(): void {
    const now = this.now();
    if (this.lastFocusRefresh !== 0 && now - this.lastFocusRefresh < FOCUS_GATE_MS) return;
    this.lastFocusRefresh = now;
    void this.refresh();
  }
}
