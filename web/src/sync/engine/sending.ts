// Sending: local changes of shared workspaces become operations in each workspace's queue; the queues
// are sent one batch per workspace at a time, and the answer is the server's copy after the batch.

import type { Workspace } from "../../store/types";
import { HttpError } from "../errors";
import { applyOps, compactOps, diffTodos } from "../ops";
import type { WorkspaceSnapshot } from "../serverRecords";
import { FLUSH_DELAY_MS, type LiveSyncState, type SyncRecord } from "./engineTypes";
import { isGoneError, type EngineCalls, type EngineState } from "./engineState";

export class Outbox {
  private flushTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly state: EngineState,
    private readonly calls: EngineCalls,
  ) {}

  stop(): void {
    clearTimeout(this.flushTimer);
  }

  localChanged(list: readonly Workspace[]): void {
    const state = this.state;
    const unseen = new Set(state.records.keys());
    let queued = false;
    for (const workspace of list) {
      if (workspace.shared === undefined) continue;
      const id = workspace.shared.id;
      unseen.delete(id);
      const record = state.records.get(id);
      if (record === undefined) continue;
      const live = state.liveOf(id);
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
      state.persist();
      clearTimeout(this.flushTimer);
      this.flushTimer = setTimeout(() => void this.flush(), FLUSH_DELAY_MS);
    }
    // A record whose workspace is missing locally (an import replaced the list) comes back from the server.
    for (const id of unseen) if (state.account !== null && !state.creating.has(id)) void this.calls.pull(id);
  }

  /** Sends every workspace's queue, one batch per workspace at a time, until nothing sendable is left. */
  async flush(): Promise<void> {
    const state = this.state;
    for (;;) {
      for (const id of [...state.records.keys()]) {
        if (state.account === null) return;
        const record = state.records.get(id);
        const live = state.liveOf(id);
        if (record === undefined || live.inflight !== null || record.pending.length === 0) continue;
        const sent = await this.send(id, record, live);
        this.calls.batchEnded(id);
        if (!sent) return;
      }
      if (state.account === null) return;
      const more = [...state.records].some(
        ([id, record]) => record.pending.length > 0 && (state.live.get(id)?.inflight ?? null) === null,
      );
      if (!more) return;
    }
  }

  /** One batch; false when the flush must end here. */
  private async send(id: string, record: SyncRecord, live: LiveSyncState): Promise<boolean> {
    const state = this.state;
    const batch = compactOps(record.pending);
    record.pending = [];
    live.inflight = batch;
    let answer: WorkspaceSnapshot;
    try {
      answer = await state.client.api.ops(id, batch);
    } catch (error) {
      live.inflight = null;
      const current = state.records.get(id) === record;
      if (isGoneError(error)) {
        if (current) this.calls.drop(id, true);
        return true;
      }
      if (error instanceof HttpError && error.status === 400) {
        state.console.error("tasklark server refused changes:", error.message, batch);
        state.persist();
        // The refused edit is still in the local tree: the server's copy replaces it, also at the same version.
        if (current) void this.calls.pull(id, true);
        return true;
      }
      if (current) record.pending.unshift(...batch);
      state.persist();
      this.calls.fail(error);
      return false;
    }
    live.inflight = null;
    // Left, removed, unshared or signed out meanwhile: the answer must not bring the workspace back.
    if (state.records.get(id) !== record) return true;
    state.host.status("online");
    this.calls.applySnapshot(answer, batch);
    return true;
  }
}
