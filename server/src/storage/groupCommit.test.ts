import { describe, expect, it } from "vitest";
import { baseVersion } from "./bases.ts";
import { GroupCommit } from "./groupCommit.ts";
import type { Staging } from "./groupCommit.ts";
import type { CommitResult, Storage, StorageChange, WorkspaceDraft, WorkspaceRecord } from "./storage.ts";

const draft = (id: string, name = "W"): WorkspaceDraft => ({
  id,
  name,
  color: null,
  owner: "ann",
  members: ["ann"],
  todos: [],
});

const put = (workspace: WorkspaceDraft, on: WorkspaceDraft | null): Staging => ({
  type: "put",
  workspace,
  todosJson: "[]",
  membersChanged: true,
  on,
});

/** Workspaces in memory, written under the same rule as the databases: only on the base they name. */
function memoryStorage() {
  const rows = new Map<string, WorkspaceRecord>();
  const commits: string[][] = [];
  let last = 0;
  let hold: Promise<void> | undefined;
  let failure: Error | undefined;
  const write = (changes: readonly StorageChange[]): CommitResult => {
    const taken: (number | null)[] = [];
    for (const change of changes) {
      if (change.type === "account") {
        taken.push((last += 1));
        continue;
      }
      const id = change.type === "put" ? change.workspace.id : change.id;
      const base = baseVersion(change.base, taken);
      const now = rows.get(id)?.version;
      const holds = base !== undefined && (base === "new" ? now === undefined : now === base);
      if (!holds) {
        taken.push(null);
        continue;
      }
      last += 1;
      if (change.type === "put") rows.set(id, { ...change.workspace, version: last });
      else rows.delete(id);
      taken.push(last);
    }
    return taken;
  };
  const storage: Storage = {
    workspace: async (id) => rows.get(id),
    version: async (id) => rows.get(id)?.version,
    wasDeleted: async () => false,
    workspacesOf: async () => [],
    directory: async () => ({ version: 0, accounts: [] }),
    directoryVersion: async () => 0,
    async commit(changes) {
      commits.push(changes.map((change) => (change.type === "put" ? change.workspace.name : change.type)));
      await (hold ?? Promise.resolve());
      if (failure !== undefined) throw failure;
      return write(changes);
    },
    close: async () => undefined,
  };
  return {
    storage,
    rows,
    commits,
    /** Another instance's write, straight to the rows. */
    elsewhere: (record: WorkspaceDraft) => rows.set(record.id, { ...record, version: (last += 1) }),
    holdCommits() {
      let release: (error?: Error) => void = () => undefined;
      hold = new Promise((resolve) => {
        release = (error) => {
          failure = error;
          hold = undefined;
          resolve();
        };
      });
      return release;
    },
  };
}

const turn = (): Promise<void> => new Promise((resolve) => setImmediate(resolve));

describe("GroupCommit", () => {
  it("commits everything staged in one turn once, in order, each built on the one before", async () => {
    const memory = memoryStorage();
    const group = new GroupCommit(memory.storage);
    const first = draft("a", "first");
    const a = group.stage([put(first, null)]);
    expect(await group.head("a")).toBe(first);
    const second = draft("a", "second");
    const b = group.stage([put(second, first)]);
    const c = group.stage([{ type: "delete", id: "a", on: second }]);
    expect(await group.head("a")).toBeUndefined();
    expect(memory.commits).toEqual([]);
    expect(await Promise.all([a, b, c])).toEqual([[1], [2], [3]]);
    expect(memory.commits).toEqual([["first", "second", "delete"]]);
  });

  it("gathers what is staged while a transaction is being written into the next one, and reads it meanwhile", async () => {
    const memory = memoryStorage();
    const release = memory.holdCommits();
    const group = new GroupCommit(memory.storage);
    const first = draft("a", "a1");
    const one = group.stage([put(first, null)]);
    await turn();
    expect(memory.commits).toEqual([["a1"]]);
    const next = draft("a", "a2");
    const two = group.stage([put(next, first)]);
    const three = group.stage([put(draft("b", "b1"), null)]);
    expect(await group.head("a")).toBe(next);
    // In the database is only what was committed: nothing yet.
    expect(await group.committed("a")).toBeUndefined();
    await turn();
    expect(memory.commits).toHaveLength(1);
    release();
    expect(await one).toEqual([1]);
    expect((await group.committed("a"))?.name).toBe("a1");
    expect(await Promise.all([two, three])).toEqual([[2], [3]]);
    expect(memory.commits).toEqual([["a1"], ["a2", "b1"]]);
    expect(group.written(next)?.version).toBe(2);
    expect(await group.committed("a")).toBe(group.written(next));
    await group.drain();
  });

  it("leaves out a change whose workspace another instance changed, and what was built on it; then builds on the database", async () => {
    const memory = memoryStorage();
    const group = new GroupCommit(memory.storage);
    const created = draft("a", "mine");
    await group.stage([put(created, null)]);
    memory.elsewhere(draft("a", "theirs"));
    // This instance still holds version 1: a change built on it is left out, and so is one on that.
    const release = memory.holdCommits();
    const stale = draft("a", "on 1");
    const left = group.stage([put(stale, (await group.head("a")) ?? null)]);
    await turn();
    const onStale = draft("a", "on the stale one");
    const alsoLeft = group.stage([put(onStale, (await group.head("a")) ?? null)]);
    release();
    expect(await left).toEqual([null]);
    // Once the first is known to be left out, nothing builds on what followed it.
    expect(await group.head("a")).not.toBe(onStale);
    expect(await alsoLeft).toEqual([null]);
    group.forget("a");
    const fresh = await group.head("a");
    expect(fresh?.name).toBe("theirs");
    expect(await group.stage([put(draft("a", "on theirs"), fresh ?? null)])).toEqual([3]);
    expect(memory.rows.get("a")?.name).toBe("on theirs");
  });

  it("sees another instance's change in what it answers as committed", async () => {
    const memory = memoryStorage();
    const group = new GroupCommit(memory.storage);
    await group.stage([put(draft("a", "mine"), null)]);
    expect((await group.committed("a"))?.name).toBe("mine");
    memory.elsewhere(draft("a", "theirs"));
    expect((await group.committed("a"))?.name).toBe("theirs");
  });

  it("fails every waiter of a failed commit, and what was staged on top of it, and forgets what they staged", async () => {
    const memory = memoryStorage();
    const release = memory.holdCommits();
    const group = new GroupCommit(memory.storage);
    const first = draft("a", "a1");
    const a = group.stage([put(first, null)]);
    const b = group.stage([put(draft("b"), null)]);
    await turn();
    const onTop = group.stage([put(draft("a", "built on a1"), first)]);
    release(new Error("disk full"));
    await expect(a).rejects.toThrow("disk full");
    await expect(b).rejects.toThrow("disk full");
    await expect(onTop).rejects.toThrow("disk full");
    expect(await group.head("a")).toBeUndefined();
  });
});
