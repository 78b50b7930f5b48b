// Sending: local changes of shared workspaces become operations in each workspace's queue; the queues
// are sent one batch per workspace at a time, each batch under the wire's caps and answered before the
// next, and the answer is the server's copy after the batch. One workspace's trouble ends only its own
// turn: the other queues still go.

import type { Workspace } from "../../store/types";
import { HttpError, NoAnswerInTimeError } from "../errors";
import { applyOps, compactOps, type Op } from "../ops";
import { diffTodos } from "../opsDiff";
import type { WorkspaceSnapshot } from "../serverRecords";
import { batchLength } from "./batches";
import { FLUSH_DELAY_MS, type LiveSyncState, type SyncRecord } from "./engineTypes";
import { isGoneError, type EngineCalls, type EngineState } from "./engineState";

/** What became of one batch. */
type Sent = "answered" | "refused" | "failed";

/** The server refused the batch itself: sending it again can never help. */
const isRefusal = (error: unknown): boolean =>
  error instanceof HttpError && (error.status === 400 || error.status === 413);

/** The server's own words in a refusal ({"error": text}), else its whole answer. */
export const refusalReason = (error: HttpError): string => error.reason;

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

  /**
   * Sends every workspace's queue, one batch per workspace at a time, until nothing sendable is left.
   * A workspace whose batch failed waits for the next flush; the others go on.
   */
  async flush(): Promise<void> {
    try {
      await this.flushQueues();
    } finally {
      this.tellRefusals();
    }
  }

  /** Refused changes, told once per workspace and flush: the server's reason for each, in order. */
  private readonly refusals = new Map<string, string[]>();

  private tellRefusals(): void {
    for (const [id, reasons] of this.refusals) {
      const workspace = this.state.host.workspaces().find((w) => w.shared?.id === id);
      this.state.host.refused(workspace?.name ?? "", reasons);
    }
    this.refusals.clear();
  }

  private async flushQueues(): Promise<void> {
    const state = this.state;
    const failed = new Set<string>();
    const sendable = (id: string, record: SyncRecord | undefined): record is SyncRecord =>
      record !== undefined &&
      !failed.has(id) &&
      record.pending.length > 0 &&
      (state.live.get(id)?.inflight ?? null) === null;
    for (;;) {
      for (const id of [...state.records.keys()]) {
        if (!state.mayAsk()) return;
        const record = state.records.get(id);
        if (!sendable(id, record)) continue;
        const sent = await this.send(id, record, state.liveOf(id));
        this.calls.batchEnded(id);
        if (sent === "failed") failed.add(id);
      }
      if (!state.mayAsk()) return;
      if (![...state.records].some(([id, record]) => sendable(id, record))) return;
    }
  }

  /** The next batch of one workspace: the head of its queue that fits. */
  private async send(id: string, record: SyncRecord, live: LiveSyncState): Promise<Sent> {
    const state = this.state;
    const queue = compactOps(record.pending);
    const size = batchLength(queue, Math.min(live.suspect?.most ?? Infinity, live.slow ?? Infinity));
    const batch = queue.slice(0, size);
    record.pending = queue.slice(size);
    live.inflight = batch;
    let answer: WorkspaceSnapshot;
    try {
      answer = await state.client.api.ops(id, batch, record.server);
    } catch (error) {
      live.inflight = null;
      const current = state.records.get(id) === record;
      if (isGoneError(error)) {
        if (current) this.calls.drop(id, true);
        return "answered";
      }
      if (isRefusal(error) && error instanceof HttpError) {
        if (current) this.refused(id, record, live, batch, error);
        return "refused";
      }
      if (current) record.pending.unshift(...batch);
      // Too big for the link: the next try sends half as much.
      if (error instanceof NoAnswerInTimeError) {
        live.slow = Math.max(1, Math.ceil(batch.length / 2));
        live.stalled = true;
      }
      state.persist();
      this.calls.fail(error);
      return "failed";
    }
    live.inflight = null;
    // Left, removed, unshared or signed out meanwhile: the answer must not bring the workspace back.
    if (state.records.get(id) !== record) return "answered";
    this.settleSuspect(live, batch.length);
    this.settleSlow(live, record);
    state.reachedServer();
    this.calls.applySnapshot(answer, batch);
    return "answered";
  }

  /**
   * A refused batch of several operations goes back to the queue to be sent in halves; a refused single
   * operation is given up: the server's copy replaces the edit, and the user is told what and why.
   */
  private refused(id: string, record: SyncRecord, live: LiveSyncState, batch: Op[], error: HttpError): void {
    const state = this.state;
    if (batch.length > 1) {
      record.pending.unshift(...batch);
      live.suspect = { count: batch.length, most: Math.ceil(batch.length / 2) };
      state.persist();
      return;
    }
    state.console.error("tasklark server refused changes:", error.message, batch);
    this.settleSuspect(live, 1);
    state.persist();
    const reasons = this.refusals.get(id) ?? [];
    reasons.push(refusalReason(error));
    this.refusals.set(id, reasons);
    // The refused edit is still in the local tree: the server's copy replaces it, also at the same version.
    void this.calls.pull(id, true);
  }

  /** A batch got through: the rest of the queue goes in batches of the size that did, then whole again. */
  private settleSlow(live: LiveSyncState, record: SyncRecord): void {
    delete live.stalled;
    if (record.pending.length === 0) delete live.slow;
  }

  /** `count` operations of the head of the queue are done with; past the suspects, batches are whole again. */
  private settleSuspect(live: LiveSyncState, count: number): void {
    if (live.suspect === undefined) return;
    live.suspect.count -= count;
    if (live.suspect.count <= 0) delete live.suspect;
  }
}
