import { describe, expect, it } from "vitest";
import { GroupCommit } from "./groupCommit.ts";
import type { Storage, StorageChange, WorkspaceRecord } from "./storage.ts";

const record = (id: string, version: number): WorkspaceRecord => ({
  id,
  name: "W",
  color: null,
  owner: "ann",
  members: ["ann"],
  version,
  todos: [],
});

function memoryStorage(fail = false) {
  const commits: StorageChange[][] = [];
  const storage: Storage = {
    lastVersion: () => 0,
    workspace: () => undefined,
    wasDeleted: () => false,
    workspacesOf: () => [],
    accounts: () => [],
    async commit(changes) {
      await Promise.resolve();
      if (fail) throw new Error("disk full");
      commits.push([...changes]);
    },
    close: async () => undefined,
  };
  return { storage, commits };
}

describe("GroupCommit", () => {
  it("commits everything staged in one turn once, in order, and shows staged state to later changes", async () => {
    const { storage, commits } = memoryStorage();
    const group = new GroupCommit(storage);
    const a = group.stage([
      { type: "put", workspace: record("a", 1), todosJson: "[]", membersChanged: true },
    ]);
    expect(group.workspace("a")?.version).toBe(1);
    const b = group.stage([
      { type: "put", workspace: record("a", 2), todosJson: "[]", membersChanged: false },
    ]);
    const c = group.stage([{ type: "delete", id: "a", version: 3 }]);
    expect(group.workspace("a")).toBeUndefined();
    expect(commits).toEqual([]);
    await Promise.all([a, b, c]);
    expect(commits.map((batch) => batch.map((change) => change.type))).toEqual([["put", "put", "delete"]]);
  });

  it("fails every waiter of a failed commit and forgets what they staged", async () => {
    const { storage } = memoryStorage(true);
    const group = new GroupCommit(storage);
    const a = group.stage([
      { type: "put", workspace: record("a", 1), todosJson: "[]", membersChanged: true },
    ]);
    const b = group.stage([
      { type: "put", workspace: record("b", 2), todosJson: "[]", membersChanged: true },
    ]);
    await expect(a).rejects.toThrow("disk full");
    await expect(b).rejects.toThrow("disk full");
    expect(group.workspace("a")).toBeUndefined();
  });

  it("gathers what is staged while a transaction is being written into the next one, and reads it meanwhile", async () => {
    const commits: string[][] = [];
    let finish: () => void = () => undefined;
    const storage: Storage = {
      ...memoryStorage().storage,
      commit(changes) {
        commits.push(
          changes.map((change) =>
            change.type === "put" ? `${change.workspace.id}@${change.workspace.version}` : change.type,
          ),
        );
        return new Promise((resolve) => (finish = resolve));
      },
    };
    const group = new GroupCommit(storage);
    const first = group.stage([
      { type: "put", workspace: record("a", 1), todosJson: "[]", membersChanged: true },
    ]);
    await new Promise((resolve) => setImmediate(resolve));
    expect(commits).toEqual([["a@1"]]);
    const second = group.stage([
      { type: "put", workspace: record("a", 2), todosJson: "[]", membersChanged: false },
    ]);
    const third = group.stage([
      { type: "put", workspace: record("b", 3), todosJson: "[]", membersChanged: true },
    ]);
    expect(group.workspace("a")?.version).toBe(2);
    // On disk is only what was committed: nothing yet.
    expect(group.committed("a")).toBeUndefined();
    await new Promise((resolve) => setImmediate(resolve));
    expect(commits).toHaveLength(1);
    finish();
    await first;
    expect(group.committed("a")?.version).toBe(1);
    expect(commits).toEqual([["a@1"], ["a@2", "b@3"]]);
    finish();
    await Promise.all([second, third]);
    expect(group.committed("a")?.version).toBe(2);
    await group.drain();
  });

  it("fails what was staged on top of a transaction that then failed", async () => {
    let fail: (error: Error) => void = () => undefined;
    const storage: Storage = {
      ...memoryStorage().storage,
      commit: () => new Promise((_resolve, reject) => (fail = reject)),
    };
    const group = new GroupCommit(storage);
    const first = group.stage([
      { type: "put", workspace: record("a", 1), todosJson: "[]", membersChanged: true },
    ]);
    await new Promise((resolve) => setImmediate(resolve));
    const onTop = group.stage([
      {
        type: "put",
        workspace: { ...record("a", 2), name: "built on a@1" },
        todosJson: "[]",
        membersChanged: false,
      },
    ]);
    fail(new Error("disk full"));
    await expect(first).rejects.toThrow("disk full");
    await expect(onTop).rejects.toThrow("disk full");
    expect(group.workspace("a")).toBeUndefined();
  });
});
