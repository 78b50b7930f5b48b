// Receiving: a snapshot of a workspace (an answer to a batch, or a fetch after `changed`) becomes the
// record's server copy, and the unsent operations are rebased onto it before the list shows it.

import { keepUnchanged } from "../keepUnchanged";
import { applyOps, type Op } from "../ops";
import { diffTodos } from "../opsDiff";
import type { WorkspaceSnapshot } from "../serverRecords";
import { isGoneError, type EngineCalls, type EngineState } from "./engineState";
import type { SyncRecord } from "./engineTypes";
import { deltaIntoHistory, snapshotIntoHistory, snapshotIntoList, todosIntoList } from "./listChanges";

export class Inbox {
  private readonly pulling = new Map<string, { again: boolean; force: boolean; done: Promise<void> }>();
  /** The newest version the hub announced while a batch of the workspace was in flight. */
  private readonly announced = new Map<string, number>();

  constructor(
    private readonly state: EngineState,
    private readonly calls: EngineCalls,
  ) {}

  /** `force`: also at the record's own version (after a refused batch, to take the refused edit back). */
  applySnapshot(snapshot: WorkspaceSnapshot, sent?: readonly Op[], force = false): void {
    const state = this.state;
    const id = snapshot.id;
    const todos = snapshot.todos;
    const list = state.host.workspaces();
    const known = list.find((workspace) => workspace.shared?.id === id)?.shared?.owner;
    if (known !== undefined && known !== snapshot.owner) {
      this.calls.keepApart(id);
      return;
    }
    let record = state.records.get(id);
    if (record !== undefined) {
      const inList = list.some((workspace) => workspace.shared?.id === id);
      if (snapshot.version < record.version || (snapshot.version === record.version && inList && !force)) {
        if (sent !== undefined) this.overtaken(id, record, sent);
        return;
      }
    }
    const live = state.liveOf(id);
    // What others changed, for the undo history; made only when an entry holds the workspace.
    let delta: () => readonly Op[] = () => [];
    if (record !== undefined) {
      const server = record.server;
      const inflight = live.inflight;
      if (sent !== undefined) delta = () => diffTodos(applyOps(server, sent), todos);
      else if (inflight === null) delta = () => diffTodos(server, todos);
      // A batch of the user's in flight: the snapshot may be from before it or after it. With the batch
      // on both sides, what differs is the others' alone, and none of theirs stays outside the history.
      else delta = () => diffTodos(applyOps(server, inflight), applyOps(todos, inflight));
    } else {
      record = { server: [], version: 0, pending: [] };
      state.records.set(id, record);
    }
    record.server = todos;
    record.version = snapshot.version;
    const previous = live.local;
    const next = keepUnchanged(
      previous ?? [],
      applyOps(todos, [...(live.inflight ?? []), ...record.pending]),
    );
    live.local = next;
    // Kept before the list changes, and again after it: the copy then points at the roots the list
    // holds alike, which the first write could not while the list still held the older ones.
    state.persist();
    state.host.applyRemote(
      snapshotIntoList(snapshot, next, previous),
      snapshotIntoHistory(snapshot, delta, next),
    );
    state.persist();
  }

  /**
   * The answer to the user's batch came after a copy at least as new, which holds the batch already:
   * the rebase onto that copy played the batch once more on top, over what others did after it.
   * The local tree is made again without it.
   */
  private overtaken(id: string, record: SyncRecord, sent: readonly Op[]): void {
    const state = this.state;
    const live = state.liveOf(id);
    const previous = live.local;
    if (previous === undefined) return;
    const server = record.server;
    const next = keepUnchanged(previous, applyOps(server, [...(live.inflight ?? []), ...record.pending]));
    if (next === previous) return;
    live.local = next;
    state.host.applyRemote(
      todosIntoList(id, next, previous),
      deltaIntoHistory(id, () => diffTodos(applyOps(server, sent), server)),
    );
  }

  /**
   * The server announces every change to every member, the sender of the batch too, whose answer
   * brought that version already: only a version this copy lacks is fetched. A batch in flight is
   * answered with its own version, which the announcement may reach before the answer does; a newer
   * one is fetched once the answer is in (`batchEnded`).
   */
  changed(id: string, version: unknown): void {
    const state = this.state;
    const record = state.records.get(id);
    const listed = state.host.workspaces().some((workspace) => workspace.shared?.id === id);
    if (typeof version !== "number" || record === undefined || !listed) {
      void this.pull(id);
      return;
    }
    if (version <= record.version) return;
    if (state.live.get(id)?.inflight != null) {
      this.announced.set(id, Math.max(version, this.announced.get(id) ?? 0));
      return;
    }
    void this.pull(id);
  }

  batchEnded(id: string): void {
    const version = this.announced.get(id);
    if (version === undefined) return;
    this.announced.delete(id);
    const record = this.state.records.get(id);
    if (record !== undefined && version > record.version) void this.pull(id);
  }

  /** Fetches one workspace; a change announced while it runs fetches it once more after. */
  pull(id: string, force = false): Promise<void> {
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
    const state = this.state;
    const mark = state.touches.mark();
    // An answer asked for under an account that has since gone belongs to that account's copy, which
    // left the list with it: taken now, it would stand in for the next account's own.
    const account = state.account;
    // Held back during a sign-in; the sign-in's end refreshes.
    if (!state.mayAsk()) return;
    try {
      const snapshot = await state.client.api.workspace(id, state.records.get(id)?.server);
      if (state.touches.since(id, mark) || state.account !== account) return;
      // Asked after the user's own leave or delete ended: they are in it again, so its going later
      // is news to them.
      state.expected.delete(id);
      this.applySnapshot(snapshot, undefined, force);
      state.reachedServer();
      this.calls.learnNames([snapshot.owner, ...snapshot.members]);
    } catch (error) {
      if (state.touches.since(id, mark) || state.account !== account) return;
      if (isGoneError(error)) this.calls.drop(id, true);
      else this.calls.fail(error);
    }
  }
}
