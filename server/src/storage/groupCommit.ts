// Group commit: the changes staged while the previous transaction is on its way to disk (or during one
// turn of the event loop) go to storage in one transaction, so one disk sync serves all their requests.
// Nobody hears of a change before its transaction is on disk. A change builds on the workspace as this
// instance last saw or staged it; the storage writes it only if that still holds, and a change built on
// one that was left out is left out too, so the caller reads again and builds anew. The last committed
// state of recently used workspaces is kept parsed (records are never changed in place), so a busy
// workspace is not read back from the database for every batch.

import type {
  Base,
  CommitResult,
  Storage,
  StorageChange,
  WorkspaceDraft,
  WorkspaceRecord,
} from "./storage.ts";

/** A change to stage: `on` is what it builds on (what `head` gave; null for a new workspace). */
export type Staging =
  | {
      readonly type: "put";
      readonly workspace: WorkspaceDraft;
      readonly todosJson: string;
      readonly membersChanged: boolean;
      readonly on: WorkspaceDraft | null;
    }
  | { readonly type: "delete"; readonly id: string; readonly on: WorkspaceDraft }
  | { readonly type: "account"; readonly account: { readonly id: string; readonly name: string } };

/** The last change a group stages to a workspace: a put's draft, or a deletion built on `on`. */
type Latest = WorkspaceDraft | { readonly deletion: WorkspaceDraft };

interface Group {
  readonly changes: Staging[];
  /** Workspaces as the group's changes leave them. */
  readonly records: Map<string, Latest>;
  readonly waiters: {
    readonly from: number;
    readonly to: number;
    readonly resolve: (result: CommitResult) => void;
    readonly reject: (error: unknown) => void;
  }[];
}

const newGroup = (): Group => ({ changes: [], records: new Map(), waiters: [] });

const idOf = (change: Staging): string =>
  change.type === "put" ? change.workspace.id : change.type === "delete" ? change.id : "";

/** Workspaces kept parsed; the least recently used one goes first. */
const RECENT_WORKSPACES = 1_000;

export class GroupCommit {
  private readonly recent = new Map<string, WorkspaceRecord>();
  /** Each written draft as committed (null: left out). */
  private readonly outcomes = new WeakMap<WorkspaceDraft, WorkspaceRecord | null>();
  /** Records as read from or committed to storage: a change on one builds on its version. */
  private readonly stored = new WeakSet<WorkspaceDraft>();
  /** What each staged draft builds on. */
  private readonly parents = new WeakMap<WorkspaceDraft, WorkspaceDraft | null>();
  private staged = newGroup();
  /** The group being written, if any; at most one is. */
  private writing: Group | null = null;
  private scheduled = false;
  private idle: Promise<void> = Promise.resolve();

  constructor(private readonly storage: Storage) {}

  /** The workspace as every change staged here leaves it (null: deleted), if this instance knows. */
  peek(id: string): WorkspaceDraft | null | undefined {
    for (const group of [this.staged, this.writing]) {
      const latest = group?.records.get(id);
      // A change built on one that was left out will be left out too: the next builds on storage.
      if (latest === undefined) continue;
      if ("deletion" in latest) {
        if (!this.doomed(latest.deletion)) return null;
      } else if (!this.doomed(latest)) return latest;
    }
    const kept = this.recent.get(id);
    if (kept !== undefined) this.keep(kept);
    return kept;
  }

  /** What a change of the workspace builds on: as staged here, else as last committed. */
  async head(id: string): Promise<WorkspaceDraft | undefined> {
    const known = this.peek(id);
    if (known !== undefined) return known ?? undefined;
    const read = await this.storage.workspace(id);
    if (read !== undefined) this.stored.add(read);
    // A change staged meanwhile builds on the newer state.
    const now = this.peek(id);
    if (now !== undefined) return now ?? undefined;
    if (read !== undefined && !this.writing?.records.has(id)) this.keep(read);
    return read;
  }

  /** Whether the id was ever used: by a workspace staged, stored or deleted. */
  async used(id: string): Promise<boolean> {
    if (this.peek(id) !== undefined) return true;
    return (await this.storage.version(id)) !== undefined || (await this.storage.wasDeleted(id));
  }

  /** The workspace as it is in the database now (another instance may have changed it). */
  async committed(id: string): Promise<WorkspaceRecord | undefined> {
    const kept = this.recent.get(id);
    if (kept !== undefined && (await this.storage.version(id)) === kept.version) {
      this.keep(kept);
      return kept;
    }
    const read = await this.storage.workspace(id);
    if (read !== undefined) this.stored.add(read);
    if (read === undefined) this.recent.delete(id);
    // Not kept while a write of it is under way: the read may predate that write.
    else if (!this.writing?.records.has(id)) this.keep(read);
    return read;
  }

  /** The record a staged put was committed as (once its stage resolved with a version). */
  written(draft: WorkspaceDraft): WorkspaceRecord | undefined {
    return this.outcomes.get(draft) ?? undefined;
  }

  /** Drops the kept copy: a change built on it was left out, so it is out of date. */
  forget(id: string): void {
    this.recent.delete(id);
  }

  /** Drops the kept copy if it is older than `version`, which another instance wrote. */
  outdated(id: string, version: number): void {
    if ((this.recent.get(id)?.version ?? Infinity) < version) this.recent.delete(id);
  }

  /** Drops every kept copy (news of the other instances' writes may have been lost). */
  forgetAll(): void {
    this.recent.clear();
  }

  /**
   * Stages the changes; resolves once they are committed with the version each took (null: left out,
   * as what it built on had changed meanwhile); rejects when the commit failed.
   */
  stage(changes: readonly Staging[]): Promise<CommitResult> {
    const group = this.staged;
    const from = group.changes.length;
    for (const change of changes) {
      group.changes.push(change);
      if (change.type === "put") {
        group.records.set(change.workspace.id, change.workspace);
        this.parents.set(change.workspace, change.on);
      }
      if (change.type === "delete") group.records.set(change.id, { deletion: change.on });
    }
    if (!this.scheduled && this.writing === null) {
      this.scheduled = true;
      setImmediate(() => this.write());
    }
    const to = group.changes.length;
    return new Promise((resolve, reject) => group.waiters.push({ from, to, resolve, reject }));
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
    // Changes built on one an earlier group left out are left out without being sent.
    const sent: StorageChange[] = [];
    const where: (number | null)[] = [];
    const positions = new Map<WorkspaceDraft, number>();
    for (const change of group.changes) {
      const base = change.type === "account" ? null : this.baseOf(change.on, positions);
      if (base === undefined) {
        if (change.type === "put") this.outcomes.set(change.workspace, null);
        where.push(null);
        continue;
      }
      where.push(sent.length);
      if (change.type === "put") positions.set(change.workspace, sent.length);
      sent.push(this.toStorage(change, base));
    }
    this.idle = this.storage.commit(sent).then(
      (taken) => {
        const result = where.map((index) => (index === null ? null : (taken[index] ?? null)));
        group.changes.forEach((change, index) => this.settled(change, result[index] ?? null));
        this.done(group, (waiter) => waiter.resolve(result.slice(waiter.from, waiter.to)));
      },
      (error: unknown) => {
        // What was staged meanwhile may build on the failed changes (it read them): it fails with them.
        const onTop = this.staged;
        this.staged = newGroup();
        for (const change of [...group.changes, ...onTop.changes]) {
          if (change.type === "put") this.outcomes.set(change.workspace, null);
          this.recent.delete(idOf(change));
        }
        for (const waiter of onTop.waiters) waiter.reject(error);
        this.done(group, (waiter) => waiter.reject(error));
      },
    );
  }

  /** The base of a change built on `on`; undefined where that was left out. */
  private baseOf(
    on: WorkspaceDraft | null,
    positions: ReadonlyMap<WorkspaceDraft, number>,
  ): Base | undefined {
    if (on === null) return null;
    if (this.stored.has(on)) return (on as WorkspaceRecord).version;
    const position = positions.get(on);
    if (position !== undefined) return { after: position };
    return this.outcomes.get(on)?.version;
  }

  /** Whether the draft was, or will be, left out: it or one it builds on was. */
  private doomed(draft: WorkspaceDraft): boolean {
    for (let at: WorkspaceDraft | null | undefined = draft; at !== null && at !== undefined;) {
      if (this.stored.has(at)) return false;
      const outcome = this.outcomes.get(at);
      if (outcome !== undefined) return outcome === null;
      at = this.parents.get(at);
    }
    return false;
  }

  private toStorage(change: Staging, base: Base): StorageChange {
    switch (change.type) {
      case "put": {
        const { workspace, todosJson, membersChanged } = change;
        return { type: "put", workspace, todosJson, membersChanged, base };
      }
      case "delete":
        return { type: "delete", id: change.id, base };
      case "account":
        return change;
    }
  }

  private settled(change: Staging, version: number | null): void {
    if (change.type === "account") return;
    if (change.type === "put" && version !== null) {
      const record = { ...change.workspace, version };
      this.outcomes.set(change.workspace, record);
      this.stored.add(record);
      this.keep(record);
      return;
    }
    if (change.type === "put") this.outcomes.set(change.workspace, null);
    this.recent.delete(idOf(change));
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
