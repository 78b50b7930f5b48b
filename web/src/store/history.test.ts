import { describe, expect, it } from "vitest";
import { makeStore, todo, ws } from "./testSupport";
import type { TodoStore } from "./TodoStore";
import type { Workspace, WorkspaceList } from "./types";
import { HISTORY_LIMIT } from "./workspaces";

const textOf = (store: TodoStore, index = 0): string | undefined =>
  store.getState().currentTodos[index]?.text;

function undoAll(store: TodoStore): number {
  let steps = 0;
  while (store.undo()) steps += 1;
  return steps;
}

describe("recording", () => {
  it("typing three letters into one to-do is one step", () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1, { text: "" })])] });
    for (const text of ["a", "ab", "abc"]) store.updateTodoText(1, text);
    expect(undoAll(store)).toBe(1);
    expect(textOf(store)).toBe("");
  });

  it("typing in A, then in B, is two steps", () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1), todo(2)])] });
    store.updateTodoText(1, "a");
    store.updateTodoText(1, "aa");
    store.updateTodoText(2, "b");
    expect(undoAll(store)).toBe(2);
  });

  it("typing, undo, typing again records a new step and empties the redo stack", () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1, { text: "" })])] });
    store.updateTodoText(1, "a");
    store.undo();
    store.updateTodoText(1, "b");
    expect(store.redo()).toBe(false);
    expect(store.undo()).toBe(true);
    expect(textOf(store)).toBe("");
  });

  it("an operation without a key ends a run of typing", () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1, { text: "" })])] });
    store.updateTodoText(1, "a");
    store.updateTodoFields(1, { priority: 2 });
    store.updateTodoText(1, "ab");
    expect(undoAll(store)).toBe(3);
  });

  it(`keeps only ${HISTORY_LIMIT} steps after ${HISTORY_LIMIT + 1} changes`, () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1, { text: "0" })])] });
    for (let i = 1; i <= HISTORY_LIMIT + 1; i += 1) store.updateTodoFields(1, { text: String(i) });
    expect(undoAll(store)).toBe(HISTORY_LIMIT);
    expect(textOf(store)).toBe("1");
  });

  it("clearHistory empties both stacks", () => {
    const { store } = makeStore();
    store.addTodo();
    store.addTodo();
    store.undo();
    store.clearHistory();
    expect([store.undo(), store.redo()]).toEqual([false, false]);
  });

  it("does not record the view flags or the due check", () => {
    const { store } = makeStore();
    store.toggleTabRow();
    store.toggleCollapseSubtodos(1);
    store.toggleCompletedGroup(0);
    store.resetDueRecurring();
    expect(store.undo()).toBe(false);
  });
});

describe("undo and redo", () => {
  it("restore the list, the index and the Show all flag, and count in historyGen", () => {
    const { store } = makeStore({ workspaces: [ws("a"), ws("b")] });
    store.showAllTodos();
    const shown = store.getState().workspaces;
    store.addWorkspace("c");
    expect(store.undo()).toBe(true);
    expect(store.getState()).toMatchObject({ workspaces: shown, isShowingAllTodos: true, historyGen: 1 });
    expect(store.redo()).toBe(true);
    expect(store.getState()).toMatchObject({
      currentWorkspaceIndex: 2,
      isShowingAllTodos: false,
      historyGen: 2,
    });
  });

  it("answer false on an empty stack and leave historyGen alone", () => {
    const { store, published } = makeStore();
    expect([store.undo(), store.redo()]).toEqual([false, false]);
    expect(published).toHaveLength(0);
    expect(store.getState().historyGen).toBe(0);
  });

  it("keep the three view flags as they are", () => {
    const { store } = makeStore();
    store.addTodo();
    store.toggleTabRow();
    store.undo();
    expect(store.getState().isTabRowCollapsed).toBe(true);
  });

  it("limit the restored index to the restored list", () => {
    const { store } = makeStore({ workspaces: [ws("a"), ws("b"), ws("c")], index: 2 });
    store.addTodo();
    store.applyRemote((list) => list.slice(0, 1));
    store.undo();
    expect(store.getState().currentWorkspaceIndex).toBe(0);
  });

  it("a redo after new typing does not merge it with the earlier run", () => {
    const { store } = makeStore({ workspaces: [ws("w", [todo(1, { text: "" })])] });
    store.updateTodoText(1, "a");
    store.undo();
    store.redo();
    store.updateTodoText(1, "ab");
    expect(undoAll(store)).toBe(2);
  });
});

describe("applyRemote", () => {
  const shared = (name: string, id: string, todos = [todo(1)]): Workspace =>
    ws(name, todos, { shared: { id, owner: "o", members: ["o", "m"] } });

  /** Sets the text of the first to-do of the shared workspace, as another member's change would. */
  const remoteText =
    (id: string, text: string) =>
    (list: WorkspaceList): WorkspaceList =>
      list.map((w) =>
        w.shared?.id === id ? { ...w, todos: w.todos.map((t, i) => (i === 0 ? { ...t, text } : t)) } : w,
      );

  it("keeps another member's change through undo and redo of local edits", () => {
    const { store } = makeStore({ workspaces: [shared("s", "S", [todo(1, { text: "old" }), todo(2)])] });
    store.updateTodoFields(2, { text: "local" });
    store.applyRemote(remoteText("S", "remote"));
    expect(textOf(store)).toBe("remote");
    store.undo();
    expect([textOf(store, 0), textOf(store, 1)]).toEqual(["remote", "t2"]);
    store.redo();
    expect([textOf(store, 0), textOf(store, 1)]).toEqual(["remote", "local"]);
  });

  it("treats the same list version handed back as no change", () => {
    const { store, published, storage } = makeStore();
    store.applyRemote((list) => list);
    expect(published).toHaveLength(0);
    expect(storage.entries.size).toBe(0);
  });

  it("finds the current workspace again by identity or by its shared id", () => {
    const { store } = makeStore({ workspaces: [ws("a"), shared("s", "S"), ws("b")], index: 1 });
    store.applyRemote((list) => [list[2] as Workspace, list[0] as Workspace, list[1] as Workspace]);
    expect(store.getState().currentWorkspaceIndex).toBe(2);
    store.applyRemote((list) => [shared("renamed", "S"), ...list.slice(0, 2)]);
    expect(store.getState().currentWorkspaceIndex).toBe(0);
  });

  it("keeps the index limited to the list when the current workspace goes", () => {
    const { store } = makeStore({ workspaces: [ws("a"), ws("b"), shared("s", "S")], index: 2 });
    store.applyRemote((list) => list.filter((w) => w.shared === undefined));
    expect(store.getState().currentWorkspaceIndex).toBe(1);
  });

  it("an empty answer leaves the default list", () => {
    const { store } = makeStore({ workspaces: [shared("s", "S")] });
    store.applyRemote(() => []);
    expect(store.getState().workspaces).toEqual([{ name: "TODO", todos: [] }]);
  });

  it("gives history entries that become empty the default list, so undo cannot bring a removed workspace back", () => {
    const { store } = makeStore({ workspaces: [shared("s", "S")] });
    store.updateTodoFields(1, { text: "local" });
    const dropShared = (list: WorkspaceList) => list.filter((w) => w.shared?.id !== "S");
    store.applyRemote(dropShared);
    expect(store.undo()).toBe(true);
    expect(store.getState().workspaces).toEqual([{ name: "TODO", todos: [] }]);
  });

  it("uses the history function for entries when one is given, records nothing and keeps the typing run", () => {
    const { store } = makeStore({ workspaces: [ws("a", [todo(1, { text: "" })])] });
    store.updateTodoText(1, "a");
    store.applyRemote(
      (list) => [...list, ws("live")],
      (list) => [...list, ws("past")],
    );
    store.updateTodoText(1, "ab");
    expect(store.getState().workspaces.map((w) => w.name)).toEqual(["a", "live"]);
    expect(undoAll(store)).toBe(1);
    expect(store.getState().workspaces.map((w) => w.name)).toEqual(["a", "past"]);
  });

  it("keeps the Show all flag", () => {
    const { store } = makeStore({ workspaces: [ws("a")] });
    store.showAllTodos();
    store.applyRemote((list) => [...list, ws("b")]);
    expect(store.getState().isShowingAllTodos).toBe(true);
  });
});
