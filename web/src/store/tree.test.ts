import { describe, expect, it } from "vitest";
import { newTodoId, newTodoIdRange } from "./ids";
import { deepFreeze, shape, todo, ws } from "./testSupport";
import {
  collectTodoIds,
  completedGroupKey,
  countProgress,
  findParent,
  findTodo,
  isInSubtree,
  pruneCompleted,
  removeTodo,
  trailingDoneStart,
  updateTodoById,
} from "./tree";
import { withWorkspaceColor, workspaceDisplayOrder } from "./workspaces";

// 1 ─┬─ 2 ── 3
//    └─ 4
// 5
const tree = deepFreeze([
  todo(1, { subtodos: [todo(2, { done: true, subtodos: [todo(3, { done: true })] }), todo(4)] }),
  todo(5, { done: true }),
]);

describe("reading a tree", () => {
  it("counts every to-do once", () => {
    expect(countProgress(tree)).toEqual({ done: 3, total: 5 });
    expect(countProgress([])).toEqual({ done: 0, total: 0 });
  });

  it("walks in pre-order", () => {
    expect(collectTodoIds(tree)).toEqual([1, 2, 3, 4, 5]);
  });

  it("finds the first to-do in pre-order, a parent before its children", () => {
    const duplicated = [todo(1, { subtodos: [todo(7, { text: "deep" })] }), todo(7, { text: "root" })];
    expect(findTodo(duplicated, 7)?.text).toBe("deep");
    expect(findTodo(tree, 99)).toBeUndefined();
  });

  it.each([
    [3, 2],
    [4, 1],
    [1, undefined],
    [99, undefined],
  ])("finds the parent of %i", (id, parent) => {
    expect(findParent(tree, id)?.id).toBe(parent);
  });

  it.each([
    [3, 1, true],
    [4, 1, true],
    [1, 1, false],
    [5, 1, false],
    [1, 3, false],
  ])("isInSubtree(%i below %i) is %s", (candidate, ancestor, expected) => {
    expect(isInSubtree(tree, candidate, ancestor)).toBe(expected);
  });

  it.each([
    ["open last", [false, true, false], 3],
    ["done run", [false, true, true], 1],
    ["all done", [true, true], 0],
    ["empty", [], 0],
  ])("trailingDoneStart: %s", (_, dones, expected) => {
    expect(trailingDoneStart(dones.map((done, i) => todo(i + 1, { done })))).toBe(expected);
  });

  it("gives Completed groups keys that no to-do id can take", () => {
    expect(completedGroupKey(0)).toBe(-1);
    expect(completedGroupKey(42)).toBe(-43);
  });
});

describe("changing a tree by path copying", () => {
  it("copies the path to the changed to-do and shares every other subtree", () => {
    const next = updateTodoById(tree, 3, (t) => ({ ...t, text: "changed" }));
    expect(findTodo(next ?? [], 3)?.text).toBe("changed");
    expect(next).not.toBe(tree);
    expect(next?.[0]).not.toBe(tree[0]);
    expect(next?.[0]?.subtodos[1]).toBe(tree[0]?.subtodos[1]);
    expect(next?.[1]).toBe(tree[1]);
  });

  it("answers undefined for an unknown id and the same list for a change that changes nothing", () => {
    expect(updateTodoById(tree, 99, (t) => t)).toBeUndefined();
    expect(updateTodoById(tree, 3, (t) => t)).toBe(tree);
  });

  it("removes a nested to-do with its subtree and answers it", () => {
    const result = removeTodo(tree, 2);
    expect(result?.removed.id).toBe(2);
    expect(shape(result?.list ?? [])).toEqual([[1, [4]], 5]);
    expect(result?.list[1]).toBe(tree[1]);
    expect(removeTodo(tree, 99)).toBeUndefined();
  });
});

describe("pruneCompleted", () => {
  it("drops done to-dos with their open sub-to-dos and keeps done repeating ones", () => {
    const list = deepFreeze([
      todo(1, { done: true, subtodos: [todo(2)] }),
      todo(3, { done: true, recur: "daily", subtodos: [todo(4, { done: true }), todo(5)] }),
      todo(6, { subtodos: [todo(7)] }),
    ]);
    const pruned = pruneCompleted(list);
    expect(shape(pruned)).toEqual([
      [3, [5]],
      [6, [7]],
    ]);
    expect(pruned[1]).toBe(list[2]);
  });

  it("answers the same list when nothing is done", () => {
    const list = deepFreeze([todo(1, { subtodos: [todo(2)] })]);
    expect(pruneCompleted(list)).toBe(list);
  });
});

describe("workspaces", () => {
  it("orders pinned workspaces (absent or true) first, each group in stored order", () => {
    const list = [
      ws("a", [], { pinned: false }),
      ws("b"),
      ws("c", [], { pinned: true }),
      ws("d", [], { pinned: false }),
    ];
    expect(workspaceDisplayOrder(list)).toEqual([1, 2, 0, 3]);
  });

  it("tints a whole tree with the workspace's colour, leaving the original alone", () => {
    const original = deepFreeze(todo(1, { subtodos: [todo(2)] }));
    const tinted = withWorkspaceColor(original, "#ff0000");
    expect(tinted.workspaceColor).toBe("#ff0000");
    expect(tinted.subtodos[0]?.workspaceColor).toBe("#ff0000");
    expect(withWorkspaceColor(original, null).workspaceColor).toBeNull();
  });
});

describe("newTodoId", () => {
  it("is time × 1000 plus a random part", () => {
    const id = newTodoId({ now: () => 4_000_000_000_000, random: () => 0.5 });
    expect(id).toBe(4_000_000_000_000_500);
  });

  it("never answers the same id twice, even in one millisecond with the same random part", () => {
    const clock = { now: () => 4_100_000_000_000, random: () => 0.25 };
    const ids = [newTodoId(clock), newTodoId(clock), newTodoId(clock)];
    expect(new Set(ids).size).toBe(3);
    expect(ids).toEqual([...ids].sort((a, b) => a - b));
  });

  it("reserves a run of consecutive ids that later ids stay above", () => {
    const clock = { now: () => 4_200_000_000_000, random: () => 0 };
    const first = newTodoIdRange(5, clock);
    expect(newTodoId(clock)).toBe(first + 5);
  });
});
