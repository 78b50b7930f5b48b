import { describe, expect, it } from "vitest";
import { TodoStore, createMemoryStorage } from "../../store";
import { dropSlot, dropTargetAt, movedIndex, passedDragThreshold } from "./reorder";

describe("passedDragThreshold", () => {
  it.each([
    [4, 0, false],
    [0, 4, false],
    [-4, -4, false],
    [4.5, 0, true],
    [0, -5, true],
    [-5, 0, true],
  ])("moved (%d, %d) → %s", (dx, dy, dragging) => {
    expect(passedDragThreshold({ x: 100, y: 50 }, { x: 100 + dx, y: 50 + dy })).toBe(dragging);
  });
});

describe("dropTargetAt", () => {
  it.each([
    [10, true],
    [59.9, true],
    [60, false],
    [109, false],
  ])("x %d on an element from 10 to 110 → before %s", (x, before) => {
    expect(dropTargetAt(3, { left: 10, width: 100 }, x)).toEqual({ wsIndex: 3, before });
  });
});

describe("a drop as the store takes it", () => {
  const names = ["A", "B", "C", "D"];
  const storeWith = (current: number) => {
    const storage = createMemoryStorage([
      ["workspaces", JSON.stringify(names.map((name) => ({ name, todos: [] })))],
      ["currentWorkspaceIndex", String(current)],
    ]);
    return new TodoStore({ storage, console: { error: () => {}, warn: () => {} } });
  };

  it.each([
    // dragged, target, before, resulting order, changed
    [0, 1, true, "ABCD", false],
    [0, 0, false, "ABCD", false],
    [1, 0, false, "ABCD", false],
    [0, 1, false, "BACD", true],
    [0, 3, false, "BCDA", true],
    [3, 0, true, "DABC", true],
    [2, 0, false, "ACBD", true],
    [1, 3, true, "ACBD", true],
  ])("drag %d onto %d (before %s) → %s", (from, wsIndex, before, order, changed) => {
    const store = storeWith(from);
    const to = dropSlot({ wsIndex, before });
    store.reorderWorkspaces(from, to);
    const state = store.getState();
    expect(state.workspaces.map((ws) => ws.name).join("")).toBe(order);
    // The current workspace follows its record, and the view predicts where it lands.
    expect(state.workspaces[state.currentWorkspaceIndex]?.name).toBe(names[from]);
    expect(movedIndex(from, to)).toBe(state.currentWorkspaceIndex);
    // A no-op slot records nothing, so there is nothing to undo.
    expect(store.undo()).toBe(changed);
  });
});
