import { describe, expect, it } from "vitest";
import { ListText } from "./listText";
import { CURRENT_WORKSPACE_INDEX_KEY, WORKSPACES_KEY } from "./storageKeys";
import { makeStore, todo, ws } from "./testSupport";
import type { Todo, WorkspaceList } from "./types";

/** `count` roots of three to-dos each (a root, a child, a grandchild). */
function bigList(count: number): Todo[] {
  return Array.from({ length: count }, (_, r) =>
    todo(r * 10 + 1, {
      tags: ["a"],
      subtodos: [todo(r * 10 + 2, { subtodos: [todo(r * 10 + 3, { done: true, doneAt: 5 })] })],
    }),
  );
}

describe("the list's stored text", () => {
  it.each<[string, WorkspaceList]>([
    ["the default list", [ws("TODO")]],
    [
      "every property, in the order they were set, with odd texts",
      [
        ws(
          'q"uo\\te\n\u2028',
          [
            todo(1, {
              text: "ünï \t",
              tags: ["x", "y"],
              priority: 3,
              recur: "mon",
              doneAt: 1700000000000,
              originalIndex: 2,
              assignee: "u-1",
              subtodos: [todo(2), todo(3, { subtodos: [todo(4)] })],
            }),
          ],
          { pinned: false, color: "#ff0000", shared: { id: "s", owner: "o", members: ["o", "m"] } },
        ),
        ws("b", [], { pinned: true }),
      ],
    ],
    [
      "properties JSON leaves out or writes as null",
      [{ name: "w", todos: [{ ...todo(1), priority: undefined, doneAt: Number.NaN } as unknown as Todo] }],
    ],
  ])("is JSON.stringify's text for %s", (_, list) => {
    expect(new ListText().of(list)).toBe(JSON.stringify(list));
  });

  it("rebuilds only the edited path and stays equal to a full serialisation through edits", () => {
    const { store, storage } = makeStore({ workspaces: [ws("a", bigList(1000)), ws("b", bigList(10))] });
    const text = store.listText;
    const grandchild = 500 * 10 + 3;
    store.updateTodoText(grandchild, "x");
    const first = text.built;
    expect(storage.entries.get(WORKSPACES_KEY)).toBe(JSON.stringify(store.getState().workspaces));

    // A keystroke deep in a 3,000-to-do workspace serialises the one root to-do it happened in.
    store.updateTodoText(grandchild, "xy");
    expect(text.built - first).toBe(1);
    store.toggleTodoDone(501 * 10 + 1);
    store.moveTodo(2 * 10 + 1, null, 700);
    store.deleteTodo(3 * 10 + 2);
    store.undo();
    store.addTodo();
    expect(storage.entries.get(WORKSPACES_KEY)).toBe(JSON.stringify(store.getState().workspaces));

    // Undo gives back a version whose texts are still kept.
    const before = text.built;
    store.undo();
    expect(text.built).toBe(before);
    expect(storage.entries.get(WORKSPACES_KEY)).toBe(JSON.stringify(store.getState().workspaces));
  });

  it("writes one workspace's to-dos alone as JSON.stringify does, from the kept texts of unchanged roots", () => {
    const text = new ListText();
    const roots = bigList(100);
    expect(text.todos(roots)).toBe(JSON.stringify(roots));
    const built = text.built;
    const edited = [...roots.slice(0, 50), { ...(roots[50] as Todo), text: "new" }, ...roots.slice(51)];
    expect(text.todos(edited)).toBe(JSON.stringify(edited));
    expect(text.built - built).toBe(1);
    expect(text.todos([])).toBe("[]");
  });

  it("switching workspace writes the index alone once the list is stored; the list after a refused write", () => {
    const { store, storage } = makeStore({ workspaces: [ws("a", [todo(1)]), ws("b")] });
    const writes: string[] = [];
    const setItem = storage.setItem;
    let refuse = false;
    storage.setItem = (key, value) => {
      writes.push(key);
      if (refuse && key === WORKSPACES_KEY) throw new Error("quota");
      setItem(key, value);
    };
    store.switchWorkspace(1);
    expect(writes).toEqual([WORKSPACES_KEY, CURRENT_WORKSPACE_INDEX_KEY]);
    writes.length = 0;
    store.switchWorkspace(0);
    store.showAllTodos();
    expect(writes).toEqual([CURRENT_WORKSPACE_INDEX_KEY, CURRENT_WORKSPACE_INDEX_KEY]);

    refuse = true;
    store.updateTodoText(1, "lost for now");
    refuse = false;
    writes.length = 0;
    store.switchWorkspace(1);
    expect(writes).toEqual([WORKSPACES_KEY, CURRENT_WORKSPACE_INDEX_KEY]);
    expect(JSON.parse(storage.entries.get(WORKSPACES_KEY) ?? "")).toEqual(store.getState().workspaces);
  });
});
