import { describe, expect, it, vi } from "vitest";
import { loadStoreState } from "./persist";
import { createMemoryStorage } from "./storage";
import type { MemoryStorage, StorageLike } from "./storage";
import {
  COLLAPSED_TODOS_KEY,
  CURRENT_WORKSPACE_INDEX_KEY,
  EXPANDED_COMPLETED_KEY,
  TAB_ROW_COLLAPSED_KEY,
  WORKSPACES_BACKUP_KEY,
  WORKSPACES_KEY,
} from "./storageKeys";
import { fakeClock, makeStore, todo, ws } from "./testSupport";
import { TodoStore } from "./TodoStore";

const three = JSON.stringify([ws("a"), ws("b"), ws("c")]);

function storageWith(entries: Record<string, string>): MemoryStorage {
  return createMemoryStorage(Object.entries(entries));
}

const quietConsole = { error: vi.fn(), warn: vi.fn() };

describe("loading", () => {
  it("starts a fresh profile with one pinned TODO workspace and writes nothing", () => {
    const storage = createMemoryStorage();
    const state = new TodoStore({ storage, console: quietConsole }).getState();
    expect(state.workspaces).toEqual([{ name: "TODO", todos: [] }]);
    expect(state.currentWorkspaceIndex).toBe(0);
    expect(state.isShowingAllTodos).toBe(false);
    expect(storage.entries.size).toBe(0);
  });

  it.each([
    ["null", "null"],
    ["an empty list", "[]"],
    ["a list of records that are all unusable", "[1, null]"],
  ])("takes the default list for %s", (_, raw) => {
    const loaded = loadStoreState(storageWith({ [WORKSPACES_KEY]: raw }));
    expect(loaded.workspaces).toEqual([{ name: "TODO", todos: [] }]);
  });

  it.each([
    ["-1", 0, true],
    ["7", 2, false],
    ["1", 1, false],
    ["2abc", 2, false],
    ["abc", 0, false],
    ["", 0, false],
    ["-5", 0, false],
  ])("reads the index %j as %i (Show all %s) with three workspaces", (raw, index, showAll) => {
    const loaded = loadStoreState(
      storageWith({ [WORKSPACES_KEY]: three, [CURRENT_WORKSPACE_INDEX_KEY]: raw }),
    );
    expect([loaded.currentWorkspaceIndex, loaded.isShowingAllTodos]).toEqual([index, showAll]);
  });

  it("reads the view flags, ignoring values of the wrong shape", () => {
    const good = loadStoreState(
      storageWith({
        [COLLAPSED_TODOS_KEY]: "[3, 4]",
        [EXPANDED_COMPLETED_KEY]: '[0, "x", 5]',
        [TAB_ROW_COLLAPSED_KEY]: "true",
      }),
    );
    expect([...good.collapsedTodos]).toEqual([3, 4]);
    expect([...good.expandedCompleted]).toEqual([0, 5]);
    expect(good.isTabRowCollapsed).toBe(true);
    const bad = loadStoreState(
      storageWith({
        [COLLAPSED_TODOS_KEY]: "{",
        [EXPANDED_COMPLETED_KEY]: '{"a":1}',
        [TAB_ROW_COLLAPSED_KEY]: "1",
      }),
    );
    expect([bad.collapsedTodos.size, bad.expandedCompleted.size, bad.isTabRowCollapsed]).toEqual([
      0,
      0,
      false,
    ]);
  });

  it("repairs prototype names in stored rules away: such a to-do is never due, and nothing throws", () => {
    const raw =
      '[{"name":"w","__proto__":{"x":1},"todos":[' +
      '{"id":1,"text":"a","done":true,"recur":"constructor","doneAt":0,"subtodos":[]},' +
      '{"id":2,"text":"b","done":true,"recur":"__proto__","doneAt":0,"subtodos":[]}]}]';
    const { store, state } = makeStore({
      storage: storageWith({ [WORKSPACES_KEY]: raw }),
      clock: fakeClock(Date.UTC(2030, 0)),
    });
    expect(
      state().currentTodos.map((t) => [t.done, Object.hasOwn(t, "recur"), Object.hasOwn(t, "doneAt")]),
    ).toEqual([
      [true, false, false],
      [true, false, false],
    ]);
    store.resetDueRecurring();
    expect(state().currentTodos.every((t) => t.done)).toBe(true);
  });

  it("starts with whatever storage that cannot be read at all", () => {
    const throwing: StorageLike = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => undefined,
      removeItem: () => undefined,
    };
    expect(loadStoreState(throwing).workspaces).toHaveLength(1);
  });
});

describe("a stored list that cannot be taken as it stands", () => {
  it.each([
    ["not JSON", "[{oops"],
    ["not a list", '{"name":"w","todos":[]}'],
    ["a list with a bad record", JSON.stringify([ws("a", [todo(1)]), { todos: [] }])],
  ])("is kept under the backup key before the first write when it is %s", (_, raw) => {
    const storage = storageWith({ [WORKSPACES_KEY]: raw });
    const { store } = makeStore({ storage });
    expect(storage.getItem(WORKSPACES_BACKUP_KEY)).toBeNull();
    store.addWorkspace("new");
    expect(storage.getItem(WORKSPACES_BACKUP_KEY)).toBe(raw);
    expect(storage.getItem(WORKSPACES_KEY)).not.toBe(raw);
  });

  it("keeps what can be read of a list with bad records", () => {
    const raw = JSON.stringify([ws("a", [todo(1)]), { todos: [] }, ws("c")]);
    const { state } = makeStore({ storage: storageWith({ [WORKSPACES_KEY]: raw }) });
    expect(state().workspaces.map((w) => w.name)).toEqual(["a", "c"]);
  });

  it("writes no backup for a sound list", () => {
    const { store, storage } = makeStore({ workspaces: [ws("a")] });
    store.addTodo();
    expect(storage.getItem(WORKSPACES_BACKUP_KEY)).toBeNull();
  });

  it("writes the backup once, not again at every change", () => {
    const storage = storageWith({ [WORKSPACES_KEY]: "not json" });
    const setItem = vi.spyOn(storage, "setItem");
    const { store } = makeStore({ storage });
    store.addTodo();
    store.addTodo();
    expect(setItem.mock.calls.filter(([key]) => key === WORKSPACES_BACKUP_KEY)).toHaveLength(1);
  });

  it("leaves the stored text alone while its backup cannot be written", () => {
    const storage = storageWith({ [WORKSPACES_KEY]: "not json" });
    const setItem = storage.setItem;
    storage.setItem = (key, value) => {
      if (key === WORKSPACES_BACKUP_KEY) throw new DOMException("full", "QuotaExceededError");
      setItem(key, value);
    };
    const store = new TodoStore({ storage, clock: fakeClock(), console: quietConsole });
    store.addTodo();
    expect(storage.getItem(WORKSPACES_KEY)).toBe("not json");
    expect(store.getState().currentTodos).toHaveLength(1);
  });
});

describe("a write that local storage refuses", () => {
  function fullStorage(): MemoryStorage {
    const storage = createMemoryStorage();
    storage.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    return storage;
  }

  it("keeps the change in memory and reports once, to the console and to subscribers", () => {
    const console = { error: vi.fn(), warn: vi.fn() };
    const store = new TodoStore({ storage: fullStorage(), clock: fakeClock(), console });
    const failures = vi.fn();
    store.onStorageFailure(failures);
    const id = store.addTodo();
    store.updateTodoText(id ?? 0, "kept");
    store.toggleTabRow();
    expect(store.getState().currentTodos[0]?.text).toBe("kept");
    expect(store.getState().isTabRowCollapsed).toBe(true);
    expect(failures).toHaveBeenCalledTimes(1);
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(store.hasStorageFailed).toBe(true);
    expect(store.undo()).toBe(true);
  });
});

describe("writing", () => {
  it("writes the list and index with every change, and -1 in Show all", () => {
    const { store, storage } = makeStore({ workspaces: [ws("a"), ws("b")] });
    store.switchWorkspace(1);
    expect(storage.getItem(CURRENT_WORKSPACE_INDEX_KEY)).toBe("1");
    store.showAllTodos();
    expect(storage.getItem(CURRENT_WORKSPACE_INDEX_KEY)).toBe("-1");
    store.addTodoTo(0, { text: "x" });
    expect(JSON.parse(storage.getItem(WORKSPACES_KEY) ?? "")).toEqual(store.getState().workspaces);
    expect(storage.getItem(CURRENT_WORKSPACE_INDEX_KEY)).toBe("-1");
  });

  it("writes the view flags only through their toggles, in insertion order", () => {
    const { store, storage } = makeStore();
    store.toggleCollapseSubtodos(5);
    store.toggleCollapseSubtodos(3);
    store.toggleCompletedGroup(0);
    store.toggleTabRow();
    expect(storage.getItem(COLLAPSED_TODOS_KEY)).toBe("[5,3]");
    expect(storage.getItem(EXPANDED_COMPLETED_KEY)).toBe("[0]");
    expect(storage.getItem(TAB_ROW_COLLAPSED_KEY)).toBe("true");
    expect(storage.getItem(WORKSPACES_KEY)).toBeNull();
    store.toggleCollapseSubtodos(5);
    expect(storage.getItem(COLLAPSED_TODOS_KEY)).toBe("[3]");
  });

  it("comes back after a restart as it was left", () => {
    const { store, storage } = makeStore({ workspaces: [ws("a"), ws("b")] });
    store.switchWorkspace(1);
    const id = store.addTodo() ?? 0;
    store.updateTodoFields(id, { text: "x", tags: ["t"], recur: "daily" });
    const again = makeStore({ storage });
    expect(again.state().workspaces).toEqual(store.getState().workspaces);
    expect(again.state().currentWorkspaceIndex).toBe(1);
  });
});
