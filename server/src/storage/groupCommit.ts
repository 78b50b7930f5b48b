// Group commit: changes staged during one turn of the event loop go to storage in one transaction, so one
// disk sync serves every request of that turn. Nobody hears of a change before its transaction is on disk.

import type { Storage, StorageChange, WorkspaceRecord } from "./storage.ts";

interface Waiter {
  readonly resolve: () => void;
  readonly reject: (error: unknown) => void;
}

export class GroupCommit {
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
    return this.storage.workspace(id);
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
    for (const waiter of waiters) waiter.resolve();
  }
}
