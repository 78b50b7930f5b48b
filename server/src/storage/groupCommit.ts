// Group commit: changes staged during one turn of the event loop go to storage in one transaction, so one
// disk sync serves every request of that turn. Nobody hears of a change before its transaction is on disk.
// The last committed state of recently used workspaces is kept parsed (records are never changed in place),
// so a busy workspace is not read back from the database for every batch.

import type { Storage, StorageChange, WorkspaceRecord } from "./storage.ts";

interface Waiter {
  readonly resolve: () => void;
  readonly reject: (error: unknown) => void;
}

/** Workspaces kept parsed; the least recently used one goes first. */
const RECENT_WORKSPACES = 1_000;

export class GroupCommit {
  private readonly recent = new Map<string, WorkspaceRecord>();
  private changes: StorageChange[] = [];
  /** Workspaces as staged changes left them (null: deleted), read by the next changes of the same turn. */
  private staged = new Map<string, WorkspaceRecord | null>();
  private waiters: Waiter[] = [];
  private scheduled = false;

  constructor(private readonly storage: Storage) {}

  /** The workspace as the changes staged so far leave it. */
  workspace(id: string): WorkspaceRecord | undefined {
    const staged = this.staged.get(id);
    if (staged !== undefined) return staged ?? undefined;
    return this.committed(id);
  }

  /** The workspace as it is on disk. */
  committed(id: string): WorkspaceRecord | undefined {
    const kept = this.recent.get(id);
    if (kept !== undefined) {
      this.recent.delete(id);
      this.recent.set(id, kept);
      return kept;
    }
    const read = this.storage.workspace(id);
    if (read !== undefined) this.keep(read);
    return read;
  }

  private keep(record: WorkspaceRecord): void {
    this.recent.delete(record.id);
    this.recent.set(record.id, record);
    if (this.recent.size > RECENT_WORKSPACES) this.recent.delete(this.recent.keys().next().value as string);
  }

  /** Stages the changes; resolves once they are committed, rejects when the commit failed. */
  stage(changes: readonly StorageChange[]): Promise<void> {
    for (const change of changes) {
      this.changes.push(change);
      if (change.type === "put") this.staged.set(change.workspace.id, change.workspace);
      if (change.type === "delete") this.staged.set(change.id, null);
    }
    if (!this.scheduled) {
      this.scheduled = true;
      setImmediate(() => this.flush());
    }
    return new Promise((resolve, reject) => this.waiters.push({ resolve, reject }));
  }

  /** Commits what is staged now (also used at shutdown). */
  flush(): void {
    this.scheduled = false;
    const { changes, waiters } = this;
    this.changes = [];
    this.staged = new Map();
    this.waiters = [];
    if (waiters.length === 0) return;
    try {
      this.storage.commit(changes);
    } catch (error) {
      for (const waiter of waiters) waiter.reject(error);
      return;
    }
    for (const change of changes) {
      if (change.type === "put") this.keep(change.workspace);
      if (change.type === "delete") this.recent.delete(change.id);
    }
    for (const waiter of waiters) waiter.resolve();
  }
}
