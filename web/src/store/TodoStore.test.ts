import { describe, expect, it } from "vitest";
import { done, makeStore, open, rootIds, shape, todo, ws } from "./testSupport";
import { assignTodoFields } from "./todoEdits";
import { findTodo } from "./tree";
import type { Todo } from "./types";

describe("adding", () => {
  it.each([
    ["[A open, B done, C done]", [open(1), done(2), done(3)], 1],
    ["[A done]", [done(1)], 0],
    ["an empty list", [], 0],
    ["[A open, B done, C open]", [open(1), done(2), open(3)], 3],
  ])("addTodo on %s inserts at %i", (_, todos, index) => {
    const { store } = makeStore({ workspaces: [ws("w", todos)] });
    const id = store.addTodo();
    expect(rootIds(store).indexOf(id ?? -1)).toBe(index);
    expect(findTodo(store.getState().currentTodos, id ?? -1)).toEqual({
      id,
      text: "",
      done: false,
      subtodos: [],
    });
  });

  it("addTodoAfter puts the new to-do right after, also before done ones and inside a parent", () => {
    const { store } = makeStore({
      workspaces: [ws("w", [open(1, { subtodos: [open(2), done(3)] }), done(4)])],
    });
    const after1 = store.addTodoAfter(1) ?? 0;
    const after2 = store.addTodoAfter(2) ?? 0;
    expect(shape(store.getState().currentTodos)).toEqual([[1, [2, after2, 3]], after1, 4]);
  });

  it("addSubtodo goes before the parent's trailing done run, with its text", () => {
    const { store } = makeStore({ workspaces: [ws("w", [open(1, { subtodos: [open(2), done(3)] })])] });
    const id = store.addSubtodo(1, "child") ?? 0;
    expect(shape(store.getState().currentTodos)).toEqual([[1, [2, id, 3]]]);
    expect(findTodo(store.getState().currentTodos, id)?.text).toBe("child");
  });

  it("addSubtodo of an unknown parent still answers an id, publishes and records an identical list", () => {
    const { store, published } = makeStore({ workspaces: [ws("w", [open(1)])] });
    const before = store.getState().workspaces;
    expect(store.addSubtodo(99)).toEqual(expect.any(Number));
    expect(published).toHaveLength(1);
    expect(store.getState().workspaces).not.toBe(before);
    expect(store.getState().workspaces).toEqual(before);
    expect(store.undo()).toBe(true);
  });

  it.each([
    [1, 1],
    [9, 2],
    [-3, 0],
  ])("addTodoTo(%i) fills workspace %i and leaves the view as it is", (target, expected) => {
    const { store } = makeStore({ workspaces: [ws("a"), ws("b"), ws("c", [done(5)])] });
    store.showAllTodos();
    const id = store.addTodoTo(target, { text: "call", tags: ["home"], priority: 2, recur: "daily" });
    const state = store.getState();
    expect(state.workspaces[expected]?.todos[0]).toEqual({
      id,
      text: "call",
      done: false,
      subtodos: [],
      tags: ["home"],
      priority: 2,
      recur: "daily",
    });
    expect([state.currentWorkspaceIndex, state.isShowingAllTodos]).toEqual([0, true]);
  });

  it("appendTodos puts the to-dos, ids and all, after the done ones", () => {
    const { store } = makeStore({ workspaces: [ws("w", [open(1), done(2)])] });
    store.appendTodos([open(7, { subtodos: [open(8)] }), open(9)]);
    expect(shape(store.getState().currentTodos)).toEqual([1, 2, [7, [8]], 9]);
  });

  it("answers the new id before the list redraws, so the next call in the same turn can use it", () => {
    const { store } = makeStore();
    const id = store.addTodo() ?? 0;
    store.updateTodoText(id, "typed");
    store.toggleTodoDone(id);
    expect(store.getState().currentTodos[0]).toMatchObject({ id, text: "typed", done: true });
  });
});

describe("changing fields", () => {
  const base = todo(1, { text: "a", tags: ["x"], priority: 1, recur: "daily", doneAt: 5, assignee: "u" });

  it.each([
    ["nothing mentioned keeps everything", {}, base],
    ["a value sets it", { text: "b", priority: 3 as const }, { ...base, text: "b", priority: 3 }],
    [
      "null removes tags and assignee",
      { tags: null, assignee: null },
      { id: 1, text: "a", done: false, subtodos: [], priority: 1, recur: "daily", doneAt: 5 },
    ],
    ["an empty tag list removes tags", { tags: [] }, { ...base, tags: undefined }],
    [
      "removing the rule removes doneAt",
      { recur: null },
      { id: 1, text: "a", done: false, subtodos: [], tags: ["x"], priority: 1, assignee: "u" },
    ],
  ])("%s", (_, fields, expected) => {
    const result = assignTodoFields(base, fields);
    expect(result).toEqual(JSON.parse(JSON.stringify(expected)));
  });
});

describe("ticking", () => {
  function tickStore(todos: Todo[]) {
    return makeStore({ workspaces: [ws("w", todos)] });
  }

  it("moves a ticked to-do to the bottom and back to its place when unticked", () => {
    const { store } = tickStore([open(1), open(2), open(3)]);
    store.toggleTodoDone(1, true);
    expect(rootIds(store)).toEqual([2, 3, 1]);
    expect(store.getState().currentTodos[2]?.originalIndex).toBe(0);
    store.toggleTodoDone(1, true);
    expect(rootIds(store)).toEqual([1, 2, 3]);
    expect(store.getState().currentTodos[0]).not.toHaveProperty("originalIndex");
  });

  it("puts an unticked to-do back no further than the list's end", () => {
    const { store } = tickStore([open(1), open(2), open(3), open(4)]);
    store.toggleTodoDone(3, true);
    expect(rootIds(store)).toEqual([1, 2, 4, 3]);
    store.deleteTodo(1);
    store.deleteTodo(2);
    store.toggleTodoDone(3, true);
    expect(rootIds(store)).toEqual([4, 3]);
  });

  it("moves a to-do that was already last, and leaves originalIndex when unticked without the flag", () => {
    const { store } = tickStore([open(1), open(2)]);
    store.toggleTodoDone(2, true);
    expect(store.getState().currentTodos[1]?.originalIndex).toBe(1);
    store.toggleTodoDone(2);
    expect(store.getState().currentTodos[1]).toMatchObject({ done: false, originalIndex: 1 });
  });

  it("ticks the whole subtree and unticks only the to-do itself", () => {
    const { store } = tickStore([open(1, { subtodos: [open(2, { recur: "daily", subtodos: [open(3)] })] })]);
    store.toggleTodoDone(1);
    const ticked = store.getState().currentTodos;
    expect([1, 2, 3].map((id) => findTodo(ticked, id)?.done)).toEqual([true, true, true]);
    expect(findTodo(ticked, 2)).not.toHaveProperty("doneAt");
    store.toggleTodoDone(1);
    expect([1, 2, 3].map((id) => findTodo(store.getState().currentTodos, id)?.done)).toEqual([
      false,
      true,
      true,
    ]);
  });

  it("stamps doneAt on a repeating to-do and removes it when unticked", () => {
    const { store, clock } = tickStore([open(1, { recur: "weekly" }), open(2)]);
    clock.set(1_700_000_000_000);
    store.toggleTodoDone(1);
    store.toggleTodoDone(2);
    expect(store.getState().currentTodos[0]?.doneAt).toBe(1_700_000_000_000);
    expect(store.getState().currentTodos[1]).not.toHaveProperty("doneAt");
    store.toggleTodoDone(1);
    expect(store.getState().currentTodos[0]).not.toHaveProperty("doneAt");
  });
});

describe("discarding empty to-dos", () => {
  const blank = (id: number, fields: Partial<Todo> = {}): Todo => todo(id, { text: "  ", ...fields });

  it.each([
    [
      "a blank sub-to-do of a blank parent goes with the parent",
      [blank(1, { subtodos: [blank(2)] }), open(3)],
      2,
      null,
      [3],
    ],
    ["the parent stays when it takes the focus", [blank(1, { subtodos: [blank(2)] }), open(3)], 2, 1, [1, 3]],
    [
      "the chain climbs while parents become empty",
      [blank(1, { subtodos: [blank(2, { subtodos: [blank(3)] })] })],
      3,
      null,
      [],
    ],
    [
      "a parent with other children stays",
      [blank(1, { subtodos: [blank(2), open(4)] })],
      2,
      null,
      [[1, [4]]],
    ],
    ["a parent with text stays", [open(1, { subtodos: [blank(2)] })], 2, null, [1]],
    ["a blank to-do with a tag stays", [blank(1, { tags: ["x"] })], 1, null, [1]],
    ["a blank to-do with only a priority goes", [blank(1, { priority: 3 }), open(2)], 1, null, [2]],
    ["a to-do with sub-to-dos stays", [blank(1, { subtodos: [open(2)] })], 1, null, [[1, [2]]]],
  ])("%s", (_, todos, id, focus, expected) => {
    const { store } = makeStore({ workspaces: [ws("w", todos)] });
    store.discardEmptyTodo(id, focus);
    expect(shape(store.getState().currentTodos)).toEqual(expected);
  });

  it("publishes only a real change and never records", () => {
    const { store, published } = makeStore({ workspaces: [ws("w", [blank(1), open(2)])] });
    store.discardEmptyTodo(2);
    store.discardEmptyTodo(99);
    expect(published).toHaveLength(0);
    store.discardEmptyTodo(1);
    expect(published).toHaveLength(1);
    expect(store.undo()).toBe(false);
  });
});

describe("moving", () => {
  // 1 ─ 2 ─ 3, then 4 and 5 at root
  const nested = () => [
    open(1, { subtodos: [open(2, { subtodos: [open(3)] })] }),
    open(4),
    done(5, { originalIndex: 0 }),
  ];

  it.each([
    ["within the root, the index counting after removal", 4, null, 0, [4, [1, [[2, [3]]]], 5]],
    ["an index of 99 puts it last", 4, null, 99, [[1, [[2, [3]]]], 5, 4]],
    ["into a parent at an index", 4, 2, 0, [[1, [[2, [4, 3]]]], 5]],
    ["a parent id that names no to-do puts it at the end of the root list", 2, 77, 0, [1, 4, 5, [2, [3]]]],
    ["a sub-to-do out to the root", 3, undefined, 1, [[1, [2]], 3, 4, 5]],
  ])("%s", (_, id, parent, index, expected) => {
    const { store } = makeStore({ workspaces: [ws("w", nested())] });
    store.moveTodo(id, parent, index);
    expect(shape(store.getState().currentTodos)).toEqual(expected);
  });

  it("carries done, originalIndex and the subtree along", () => {
    const { store } = makeStore({ workspaces: [ws("w", nested())] });
    store.moveTodo(5, 1, 0);
    expect(findTodo(store.getState().currentTodos, 5)).toMatchObject({ done: true, originalIndex: 0 });
  });

  it.each([
    ["under its own grandchild", 1, 3],
    ["under itself", 1, 1],
    ["of an id that names no to-do", 99, null],
  ])("refuses a move %s: nothing published or recorded", (_, id, parent) => {
    const { store, published } = makeStore({ workspaces: [ws("w", nested())] });
    store.moveTodo(id, parent, 0);
    expect(published).toHaveLength(0);
    expect(store.undo()).toBe(false);
  });
});

describe("deleting", () => {
  it("deleteTodo removes a nested to-do with its subtree", () => {
    const { store } = makeStore({
      workspaces: [ws("w", [open(1, { subtodos: [open(2, { subtodos: [open(3)] })] })])],
    });
    store.deleteTodo(2);
    expect(shape(store.getState().currentTodos)).toEqual([1]);
  });

  it("deleteAllCompleted keeps repeating done to-dos and takes open sub-to-dos with a done parent", () => {
    const todos = [
      done(1, { subtodos: [open(2)] }),
      done(3, { recur: "daily", subtodos: [done(4)] }),
      open(5),
    ];
    const { store } = makeStore({ workspaces: [ws("a", todos), ws("b", [done(6)])] });
    store.deleteAllCompleted();
    expect(shape(store.getState().currentTodos)).toEqual([3, 5]);
    expect(rootIds(store, 1)).toEqual([6]);
  });

  it("deleteAllCompleted in Show all prunes every workspace", () => {
    const { store } = makeStore({ workspaces: [ws("a", [done(1), open(2)]), ws("b", [done(3)])] });
    store.showAllTodos();
    store.deleteAllCompleted();
    expect([rootIds(store, 0), rootIds(store, 1)]).toEqual([[2], []]);
  });

  it("deleteCompletedSubtodos prunes below the to-do and keeps it", () => {
    const { store } = makeStore({ workspaces: [ws("w", [done(1, { subtodos: [done(2), open(3)] })])] });
    store.deleteCompletedSubtodos(1);
    expect(shape(store.getState().currentTodos)).toEqual([[1, [3]]]);
  });
});
