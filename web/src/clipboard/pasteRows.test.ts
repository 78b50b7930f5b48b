import { describe, expect, it } from "vitest";
import { WIRE_CAPS } from "../sync/wireCaps";
import { todo } from "../store/testSupport";
import type { Todo } from "../store/types";
import {
  addLabel,
  buildTodoTree,
  canIndent,
  canOutdent,
  flattenTodos,
  indentRow,
  outdentRow,
  subtreeEnd,
} from "./pasteRows";
import type { PasteRow } from "./pasteRows";

const tree: Todo[] = [
  todo(1, {
    tags: ["a"],
    priority: 1,
    subtodos: [todo(2, { recur: "mon", subtodos: [todo(3)] }), todo(4)],
  }),
  todo(5, { done: true }),
  todo(6, { subtodos: [todo(7)] }),
];

const rowsAt = (...depths: number[]): PasteRow[] =>
  depths.map((depth, i) => ({ id: i + 1, text: `r${i + 1}`, done: false, depth }));
const depths = (rows: readonly PasteRow[]) => rows.map((row) => row.depth);
const valid = (rows: readonly PasteRow[]) =>
  rows.every((row, i) =>
    i === 0 ? row.depth === 0 : row.depth >= 0 && row.depth <= (rows[i - 1]?.depth ?? 0) + 1,
  );

describe("flattenTodos and buildTodoTree", () => {
  it("flattens in pre-order with depths and the fields", () => {
    const rows = flattenTodos(tree);
    expect(rows.map((row) => [row.id, row.depth])).toEqual([
      [1, 0],
      [2, 1],
      [3, 2],
      [4, 1],
      [5, 0],
      [6, 0],
      [7, 1],
    ]);
    expect(rows[0]).toEqual({ id: 1, text: "t1", done: false, depth: 0, tags: ["a"], priority: 1 });
    expect(rows[1]).toMatchObject({ recur: "mon" });
  });

  it("builds back the tree it was flattened from", () => {
    expect(buildTodoTree(flattenTodos(tree))).toEqual(tree);
    expect(buildTodoTree([])).toEqual([]);
  });

  it("puts a row under the nearest earlier row of smaller depth", () => {
    const built = buildTodoTree(rowsAt(0, 1, 2, 1, 0, 1));
    const shape = (list: readonly Todo[]): unknown[] =>
      list.map((t) => (t.subtodos.length ? [t.id, shape(t.subtodos)] : t.id));
    expect(shape(built)).toEqual([
      [1, [[2, [3]], 4]],
      [5, [6]],
    ]);
  });
});

const CAP = WIRE_CAPS.depth;

describe("subtreeEnd", () => {
  it.each([
    [0, 4],
    [1, 3],
    [2, 3],
    [3, 4],
    [4, 5],
    [5, 7],
    [6, 7],
  ])("row %i ends before %i", (index, end) => {
    expect(subtreeEnd(flattenTodos(tree), index)).toBe(end);
  });
});

describe("indent and outdent", () => {
  it.each([
    ["the first row cannot be indented", [0, 0], 0, false],
    ["a sibling can", [0, 0], 1, true],
    ["a row already one below the row above cannot", [0, 1], 1, false],
    ["a row shallower than the row above can", [0, 1, 2, 1], 3, true],
    ["a row whose subtree would reach the depth cap can", [CAP - 3, CAP - 3, CAP - 2], 1, true],
    ["a row whose subtree would pass the depth cap cannot", [CAP - 2, CAP - 2, CAP - 1], 1, false],
    ["a row at the cap cannot", [CAP - 1, CAP - 1], 1, false],
  ])("%s", (_name, given, index, allowed) => {
    expect(canIndent(rowsAt(...given), index)).toBe(allowed);
  });

  it("outdent is offered only below the root", () => {
    const rows = rowsAt(0, 1, 0);
    expect([0, 1, 2].map((i) => canOutdent(rows, i))).toEqual([false, true, false]);
  });

  it("moves the row with its subtree and leaves the rows after it", () => {
    expect(depths(indentRow(rowsAt(0, 0, 1, 2, 0), 1))).toEqual([0, 1, 2, 3, 0]);
    expect(depths(outdentRow(rowsAt(0, 1, 2, 3, 1), 1))).toEqual([0, 0, 1, 2, 1]);
    // The sibling after the moved row becomes its child.
    expect(depths(outdentRow(rowsAt(0, 1, 1), 1))).toEqual([0, 0, 1]);
  });

  it("answers the same rows when the move is not allowed", () => {
    const rows = rowsAt(0, 1);
    expect(indentRow(rows, 0)).toBe(rows);
    expect(indentRow(rows, 1)).toBe(rows);
    expect(outdentRow(rows, 0)).toBe(rows);
  });

  it("keeps depths valid through any sequence of moves (seeded)", () => {
    let seed = 20240115;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    for (let round = 0; round < 50; round++) {
      let rows: readonly PasteRow[] = rowsAt(...Array.from({ length: 8 }, () => 0));
      for (let step = 0; step < 40; step++) {
        const index = Math.floor(next() * rows.length);
        rows = next() < 0.6 ? indentRow(rows, index) : outdentRow(rows, index);
        expect(valid(rows), `seed round ${round} step ${step}: ${depths(rows).join(",")}`).toBe(true);
        expect(flattenTodos(buildTodoTree(rows))).toEqual(rows);
      }
    }
  });
});

describe("addLabel", () => {
  it.each([
    [1, "Add 1 todo"],
    [2, "Add 2 todos"],
    [0, "Add 0 todos"],
  ])("%i → %s", (count, label) => expect(addLabel(count)).toBe(label));
});
