// Group commit: the changes staged while the previous transaction is on its way to disk (or during one
// turn of the event loop) go to storage in one transaction, so one disk sync serves all their requests.
// Nobody hears of a change before its transaction is on disk. The last committed state of recently used
// workspaces is kept parsed (records are never changed in place), so a busy workspace is not read back
// from the database for every batch.

import type { Storage, StorageChange, WorkspaceRecord } from "./storage.ts";

interface Group {
  readonly changes: StorageChange[];
  /** Workspaces as the group's changes leave them (null: deleted). */
  readonly records: Map<string, WorkspaceRecord | null>;
  readonly waiters: { resolve: () => void; reject: (error: unknown) => void }[];
}

const newGroup = (): Group => ({ changes: [], records: new Map(), waiters: [] });

/** Workspaces kept parsed; the least recently used one goes first. */
const RECENT_WORKSPACES = 1_000;

export class GroupCommit {
  private readonly recent = new Map<string, WorkspaceRecord>();
  private staged = newGroup();
  /** The group being written, if any; at most one is. */
  private writing: Group | null = null;
  private scheduled = false;
  private idle: Promise<void> = Promise.resolve();

  constructor(private readonly storage: Storage) {}

  /** The workspace as every change staged so far leaves it. */
  workspace(id: string): WorkspaceRecord | undefined {
    for (const group of [this.staged, this.writing]) {
      const record = group?.records.get(id);
      if (record !== undefined) return record ?? undefined;
    }
    return this.committed(id);
  }

  /** Whether the id was ever used: by a workspace staged, stored or deleted. */
  used(id: string): boolean {
    if (this.staged.records.has(id) || this.writing?.records.has(id) === true) return true;
    return this.committed(id) !== undefined || this.storage.wasDeleted(id);
  }

  /** The workspace as it is on disk. */
  committed(id: string): WorkspaceRecord | undefined {
    const kept = this.recent.get(id);
    if (kept !== undefined) {
      this.keep(kept);
      return kept;
    }
    const read = this.storage.workspace(id);
    // Not kept while a write of it is under way: the read may predate that write.
    if (read !== undefined && !this.writing?.records.has(id)) this.keep(read);
    return read;
  }

  /** Stages the changes; resolves once they are committed, rejects when the commit failed. */
  stage(changes: readonly StorageChange[]): Promise<void> {
    const group = this.staged;
    for (const change of changes) {
      group.changes.push(change);
      if (change.type === "put") group.records.set(change.workspace.id, change.workspace);
      if (change.type === "delete") group.records.set(change.id, null);
    }
    if (!this.scheduled && this.writing === null) {
      this.scheduled = true;
      setImmediate(() => this.write());
    }
    return new Promise((resolve, reject) => group.waiters.push({ resolve, reject }));
  }

  /** Resolves when everything staged so far is written (or failed). */
  async drain(): Promise<void> {
    while (this.writing !== null || this.staged.waiters.length > 0) {
      if (this.writing === null) this.write();
      await this.idle;
    }
  }

  private write(): void {
    this.scheduled = false;
    if (this.writing !== null || this.staged.waiters.length === 0) return;
    const group = this.staged;
    this.staged = newGroup();
    this.writing = group;
    this.idle = this.storage.commit(group.changes).then(
      () => {
        for (const change of group.changes) {
          if (change.type === "put") this.keep(change.workspace);
          if (change.type === "delete") this.recent.delete(change.id);
        }
        this.done(group, (waiter) => waiter.resolve());
      },
      (error: unknown) => {
        // What was staged meanwhile may build on the failed changes (it read them): it fails with them.
        const onTop = this.staged;
        this.staged = newGroup();
        for (const waiter of onTop.waiters) waiter.reject(error);
        this.done(group, (waiter) => waiter.reject(error));
      },
    );
  }

  private done(group: Group, settle: (waiter: Group["waiters"][number]) => void): void {
    this.writing = null;
    for (const waiter of group.waiters) settle(waiter);
    // What was staged meanwhile goes next, in one transaction.
    if (this.staged.waiters.length > 0) this.write();
  }

  private keep(record: WorkspaceRecord): void {
    this.recent.delete(record.id);
    this.recent.set(record.id, record);
    if (this.recent.size > RECENT_WORKSPACES) this.recent.delete(this.recent.keys().next().value as string);
  }
}
