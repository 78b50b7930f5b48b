import { describe, expect, it } from "vitest";
import { COLOURS, NOT_COLOURS } from "./cssColor.cases";
import { makeStore, open, ws } from "./testSupport";
import { findTodo } from "./tree";

describe("workspaces", () => {
  const names = (store: ReturnType<typeof makeStore>["store"]) =>
    store.getState().workspaces.map((w) => w.name);

  it("refuses to delete the last workspace", () => {
    const { store, published } = makeStore();
    store.deleteWorkspace(0);
    expect(published).toHaveLength(0);
    expect(store.undo()).toBe(false);
  });

  it("deleting workspace 0 while 3 is current makes index 0 current, and ends Show all", () => {
    const { store } = makeStore({ workspaces: ["a", "b", "c", "d"].map((n) => ws(n)), index: 3 });
    store.showAllTodos();
    store.deleteWorkspace(0);
    expect(names(store)).toEqual(["b", "c", "d"]);
    expect([store.getState().currentWorkspaceIndex, store.getState().isShowingAllTodos]).toEqual([0, false]);
  });

  it.each([
    [1, 2, 1, "abc", 1],
    [1, 1, 1, "abc", 1],
    [0, 3, 0, "bca", 2],
    [0, 3, 2, "bca", 1],
    [0, 2, 1, "bac", 0],
    [2, 0, 2, "cab", 0],
    [2, 0, 0, "cab", 1],
    [2, 0, 1, "cab", 2],
    [2, 1, 0, "acb", 0],
  ])(
    "reorderWorkspaces(%i, %i) with %i current gives %s and current %i",
    (from, to, current, order, index) => {
      const { store, published } = makeStore({
        workspaces: ["a", "b", "c"].map((n) => ws(n)),
        index: current,
      });
      store.reorderWorkspaces(from, to);
      expect([names(store).join(""), store.getState().currentWorkspaceIndex]).toEqual([order, index]);
      if (order === "abc") {
        expect(published).toHaveLength(0);
        expect(store.undo()).toBe(false);
      }
    },
  );

  it("adds an unpinned workspace that becomes current and ends Show all", () => {
    const { store } = makeStore();
    store.showAllTodos();
    store.addWorkspace("new");
    const state = store.getState();
    expect(state.workspaces[1]).toEqual({ name: "new", todos: [], pinned: false });
    expect([state.currentWorkspaceIndex, state.isShowingAllTodos]).toEqual([1, false]);
  });

  it.each([
    ["not given keeps the colour", undefined, "#ff0000"],
    ["null removes it", null, undefined],
    ['"" removes it', "", undefined],
    ["a value sets it", "teal", "teal"],
  ])("renameWorkspace: a colour %s", (_, color, expected) => {
    const { store } = makeStore({ workspaces: [ws("a", [], { color: "#ff0000" })] });
    store.renameWorkspace(0, "b", color);
    expect(store.getState().workspaces[0]).toEqual(
      expected === undefined ? ws("b") : ws("b", [], { color: expected }),
    );
  });

  it.each(COLOURS)("renameWorkspace: %s is still the colour after a reload", (color) => {
    const { store, storage } = makeStore();
    store.renameWorkspace(0, "b", color);
    const reloaded = makeStore({ storage });
    expect(reloaded.state().workspaces[0]?.color).toBe(color);
    expect(reloaded.messages).toEqual([]);
  });

  it.each(NOT_COLOURS.filter((value): value is string => typeof value === "string" && value !== ""))(
    "renameWorkspace: %j is refused, and name and colour stay",
    (color) => {
      const { store, storage, published } = makeStore({ workspaces: [ws("a", [], { color: "#ff0000" })] });
      const written = storage.getItem("workspaces");
      expect(() => store.renameWorkspace(0, "b", color)).toThrow(RangeError);
      expect(published).toEqual([]);
      expect(store.getState().workspaces[0]).toEqual(ws("a", [], { color: "#ff0000" }));
      expect(storage.getItem("workspaces")).toBe(written);
    },
  );

  it("stores pinned as true or false", () => {
    const { store } = makeStore();
    store.pinWorkspace(0);
    expect(store.getState().workspaces[0]?.pinned).toBe(true);
    store.unpinWorkspace(0);
    expect(store.getState().workspaces[0]?.pinned).toBe(false);
  });

  it("imports without `shared`, the default list for an empty import, index 0 and Show all off", () => {
    const { store } = makeStore({ workspaces: [ws("a"), ws("b")], index: 1 });
    store.showAllTodos();
    store.importWorkspaces([
      ws("x", [open(4)], { shared: { id: "s", owner: "o", members: [] }, pinned: true }),
    ]);
    expect(store.getState().workspaces).toEqual([ws("x", [open(4)], { pinned: true })]);
    expect([store.getState().currentWorkspaceIndex, store.getState().isShowingAllTodos]).toEqual([0, false]);
    store.importWorkspaces([]);
    expect(store.getState().workspaces).toEqual([{ name: "TODO", todos: [] }]);
    expect(store.undo()).toBe(true);
    expect(names(store)).toEqual(["x"]);
  });

  it("switchWorkspace and showAllTodos publish no new list version and record nothing", () => {
    const { store, published } = makeStore({ workspaces: [ws("a"), ws("b")] });
    const list = store.getState().workspaces;
    store.showAllTodos();
    store.switchWorkspace(1);
    expect(published.map((s) => s.workspaces)).toEqual([list, list]);
    expect(published[1]?.workspaces).toBe(list);
    expect(store.getState().currentWorkspaceIndex).toBe(1);
    expect(store.undo()).toBe(false);
  });
});

describe("Show all", () => {
  const lists = () => [ws("a", [open(1, { subtodos: [open(2)] })], { color: "#112233" }), ws("b", [open(3)])];

  it("hands out tinted copies of every workspace's root list, in stored order", () => {
    const { store } = makeStore({ workspaces: lists() });
    store.showAllTodos();
    const { currentTodos, workspaces } = store.getState();
    expect(currentTodos.map((t) => [t.id, t.workspaceColor])).toEqual([
      [1, "#112233"],
      [3, null],
    ]);
    expect(currentTodos[0]?.subtodos[0]?.workspaceColor).toBe("#112233");
    expect(JSON.stringify(workspaces)).not.toContain("workspaceColor");
  });

  it("reaches the stored to-do of any workspace through the copies' ids", () => {
    const { store } = makeStore({ workspaces: lists() });
    store.showAllTodos();
    store.toggleTodoDone(3);
    store.updateTodoText(2, "x");
    expect(store.getState().workspaces[1]?.todos[0]?.done).toBe(true);
    expect(findTodo(store.getState().workspaces[0]?.todos ?? [], 2)?.text).toBe("x");
    expect(store.getState().currentTodos[1]).toMatchObject({ id: 3, done: true, workspaceColor: null });
  });

  it("an edit copies only the path to the edited to-do; every other copy is the one handed out before", () => {
    const { store } = makeStore({
      workspaces: [
        ws("a", [open(1, { subtodos: [open(2), open(3, { subtodos: [open(4)] })] }), open(5)], {
          color: "#112233",
        }),
        ws("b", [open(6)]),
      ],
    });
    store.showAllTodos();
    const before = store.getState().currentTodos;
    store.updateTodoText(2, "edited");
    const after = store.getState().currentTodos;
    expect(after[0]).not.toBe(before[0]);
    expect(after[0]?.subtodos[0]).toMatchObject({ id: 2, text: "edited", workspaceColor: "#112233" });
    expect(after[0]?.subtodos[1]).toBe(before[0]?.subtodos[1]);
    expect(after[1]).toBe(before[1]);
    expect(after[2]).toBe(before[2]);
  });

  it.each([
    [
      "a new colour",
      (s: ReturnType<typeof makeStore>["store"]) => s.renameWorkspace(0, "a", "#445566"),
      "#445566",
    ],
    ["no colour", (s: ReturnType<typeof makeStore>["store"]) => s.renameWorkspace(0, "a", null), null],
    [
      "the colour taken back",
      (s: ReturnType<typeof makeStore>["store"]) => {
        s.renameWorkspace(0, "a", "#445566");
        s.undo();
      },
      "#112233",
    ],
  ])("%s reaches every to-do of the workspace, kept copies too", (_, change, color) => {
    const { store } = makeStore({ workspaces: lists() });
    store.showAllTodos();
    store.updateTodoText(2, "edited");
    change(store);
    const [first, second] = store.getState().currentTodos;
    expect([first?.workspaceColor, first?.subtodos[0]?.workspaceColor]).toEqual([color, color]);
    expect(second?.workspaceColor).toBeNull();
  });

  it("refuses the adding operations, publishing and recording nothing", () => {
    const { store, published } = makeStore({ workspaces: lists() });
    store.showAllTodos();
    expect([store.addTodo(), store.addSubtodo(1), store.addTodoAfter(1)]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    store.appendTodos([open(9)]);
    expect(published).toHaveLength(1);
    expect(store.undo()).toBe(false);
  });

  it("operations outside Show all look only in the current workspace", () => {
    const { store } = makeStore({ workspaces: lists() });
    store.toggleTodoDone(3);
    expect(store.getState().workspaces[1]?.todos[0]?.done).toBe(false);
  });
});

describe("versions", () => {
  const fixture = () => [
    ws("a", [open(1, { subtodos: [open(2), open(3, { subtodos: [open(4)] })] }), open(5)]),
    ws("b", [open(6)]),
  ];

  it("an edit copies the path to the to-do and shares untouched workspaces and subtrees", () => {
    const { store } = makeStore({ workspaces: fixture() });
    const before = store.getState().workspaces;
    store.updateTodoText(2, "edited");
    const after = store.getState().workspaces;
    const [a0, a1] = [before[0]?.todos[0], after[0]?.todos[0]];
    expect(after[1]).toBe(before[1]);
    expect(a1).not.toBe(a0);
    expect(a1?.subtodos[1]).toBe(a0?.subtodos[1]);
    expect(after[0]?.todos[1]).toBe(before[0]?.todos[1]);
  });

  it.each([
    ["updateTodoText", (s: ReturnType<typeof makeStore>["store"]) => s.updateTodoText(99, "x")],
    ["toggleTodoDone", (s: ReturnType<typeof makeStore>["store"]) => s.toggleTodoDone(99)],
    ["deleteTodo", (s: ReturnType<typeof makeStore>["store"]) => s.deleteTodo(99)],
    ["deleteCompletedSubtodos", (s: ReturnType<typeof makeStore>["store"]) => s.deleteCompletedSubtodos(99)],
    ["renameWorkspace", (s: ReturnType<typeof makeStore>["store"]) => s.renameWorkspace(9, "x")],
  ])("%s of nothing publishes a new outer list of the same workspaces and records it", (_, call) => {
    const { store, published } = makeStore({ workspaces: fixture() });
    const before = store.getState().workspaces;
    call(store);
    const after = store.getState().workspaces;
    expect(published).toHaveLength(1);
    expect(after).not.toBe(before);
    expect(after.every((w, i) => w === before[i])).toBe(true);
    expect(store.undo()).toBe(true);
    expect(store.getState().workspaces).toBe(before);
  });
});
