import { describe, expect, it } from "vitest";
import type { Todo } from "../../store/types";
import { layoutSignature } from "./layoutSignature";
import { rootLayout } from "./rootLayout";

const t = (id: number, extra: Partial<Todo> = {}): Todo => ({
  id,
  text: `t${id}`,
  done: false,
  subtodos: [],
  ...extra,
});
const tree = [
  t(1, { subtodos: [t(2), t(3, { done: true })] }),
  t(4, { done: true }),
  t(5, { subtodos: [t(6)] }),
];
const none = new Set<number>();

describe("layoutSignature", () => {
  it("writes open groups, ids, done marks and expanded subtrees", () => {
    expect(layoutSignature(tree, new Set([5]), new Set([0, 1]))).toBe("0,1|1[2,3x,],4x,5,");
    expect(layoutSignature([], none, none)).toBe("|");
  });

  const same = layoutSignature(tree, none, none);
  it.each<[string, Todo[], boolean]>([
    ["a text edit", [t(1, { text: "x", subtodos: tree[0]?.subtodos }), ...tree.slice(1)], false],
    [
      "tags, priority and rule",
      [t(1, { tags: ["a"], priority: 3, recur: "daily", subtodos: tree[0]?.subtodos }), ...tree.slice(1)],
      false,
    ],
    ["a reorder", [tree[1] as Todo, tree[0] as Todo, tree[2] as Todo], true],
    ["a tick", [tree[0] as Todo, t(4), tree[2] as Todo], true],
    ["a removed to-do", tree.slice(0, 2), true],
    [
      "re-nesting",
      [t(1, { subtodos: [t(2, { subtodos: [t(3, { done: true })] })] }), ...tree.slice(1)],
      true,
    ],
  ])("%s changes it: %s", (_name, todos, changes) => {
    expect(layoutSignature(todos, none, none) !== same).toBe(changes);
  });

  it("ignores changes inside a collapsed subtree but not the collapse itself", () => {
    const collapsed = new Set([5]);
    const before = layoutSignature(tree, collapsed, none);
    const inside = [...tree.slice(0, 2), t(5, { subtodos: [t(6, { done: true }), t(7)] })];
    expect(layoutSignature(inside, collapsed, none)).toBe(before);
    expect(layoutSignature(tree, none, none)).not.toBe(before);
    expect(layoutSignature(tree, collapsed, new Set([0]))).not.toBe(before);
  });
});

describe("rootLayout", () => {
  const list = [t(1, { done: true }), t(2), t(3, { done: true }), t(4, { done: true })];
  const ids = (todos: readonly Todo[]) => todos.map((todo) => todo.id);
  it.each<[string, boolean, boolean, number[], number[]]>([
    ["a workspace groups the trailing done run", false, false, [1, 2], [3, 4]],
    ["Show all groups every done to-do", true, false, [2], [1, 3, 4]],
    ["a search draws all in order", false, true, [1, 2, 3, 4], []],
  ])("%s", (_name, all, searching, active, completed) => {
    const layout = rootLayout(list, all, searching);
    expect([ids(layout.active), ids(layout.completed)]).toEqual([active, completed]);
  });
});
