// A snapshot read against the copy read before: whatever did not change is that copy's to-do itself, and
// the answer and its problems are exactly what mending the whole snapshot gives.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { indexTodos } from "../sync/ops";
import { assertProperty, editedTreesArbitrary } from "../sync/testTrees";
import { repairWorkspaces } from "./repair";
import type { Todo } from "./types";

function counter(start = 9000): () => number {
  let next = start;
  return () => next++;
}

/** One workspace's records mended, against `known` when given. */
function repairTodos(records: unknown, known?: readonly Todo[]) {
  const { workspaces, problems } = repairWorkspaces([{ name: "w", todos: records }], {
    newId: counter(),
    ...(known === undefined ? {} : { known }),
  });
  return { todos: workspaces[0]?.todos ?? [], problems };
}

const copyOf = (value: unknown): unknown => JSON.parse(JSON.stringify(value));

/** Ways a record can be spoilt, and one that only reorders its keys. */
const CORRUPTIONS = [
  "text a number",
  "id taken",
  "id missing",
  "unknown key",
  "tags empty",
  "tags repeated",
  "recur removed",
  "subtodos missing",
  "not a record",
  "proto key",
  "keys reordered",
] as const;
type Corruption = (typeof CORRUPTIONS)[number];

function corrupt(record: Record<string, unknown>, kind: Corruption, otherId: number): unknown {
  switch (kind) {
    case "text a number":
      return { ...record, text: 7 };
    case "id taken":
      return { ...record, id: otherId };
    case "id missing": {
      const { id: _id, ...rest } = record;
      return rest;
    }
    case "unknown key":
      return { ...record, colour: "red" };
    case "tags empty":
      return { ...record, tags: [] };
    case "tags repeated":
      return { ...record, tags: ["a", "A"] };
    case "recur removed": {
      const { recur: _recur, ...rest } = record;
      return rest;
    }
    case "subtodos missing": {
      const { subtodos: _subtodos, ...rest } = record;
      return rest;
    }
    case "not a record":
      return 5;
    case "proto key":
      return JSON.parse(`{"__proto__":{"id":1},${JSON.stringify(record).slice(1)}`) as unknown;
    case "keys reordered":
      return Object.fromEntries(Object.entries(record).reverse());
  }
}

/** The records of a tree, in pre-order, each with its parent list and place. */
function recordsOf(list: unknown[]): { list: unknown[]; at: number }[] {
  const found: { list: unknown[]; at: number }[] = [];
  list.forEach((item, at) => {
    found.push({ list, at });
    const subtodos = (item as { subtodos?: unknown }).subtodos;
    if (Array.isArray(subtodos)) found.push(...recordsOf(subtodos as unknown[]));
  });
  return found;
}

const spoilArbitrary = fc.array(
  fc.record({ at: fc.nat(), kind: fc.constantFrom(...CORRUPTIONS), other: fc.nat() }),
  { maxLength: 3 },
);

describe("repair against a known tree", () => {
  it("answers what mending the whole input answers, problems and all, on random trees and spoilt records", () => {
    assertProperty(
      fc.property(editedTreesArbitrary, spoilArbitrary, fc.boolean(), (trees, spoils, twice) => {
        const known = repairTodos(copyOf(trees[0])).todos;
        // Sound records, as the server sends: only the spoils below need mending.
        const raw = copyOf(repairTodos(copyOf(trees[trees.length - 1])).todos) as unknown[];
        const ids = [...indexTodos(known).keys(), 1];
        for (const spoil of spoils) {
          const records = recordsOf(raw);
          const place = records[spoil.at % Math.max(1, records.length)];
          if (place === undefined) continue;
          const record = place.list[place.at];
          if (typeof record !== "object" || record === null) continue;
          place.list[place.at] = corrupt(
            record as Record<string, unknown>,
            spoil.kind,
            ids[spoil.other % ids.length] ?? 1,
          );
        }
        // A duplicate of a whole known subtree: the second one must be mended, not taken.
        if (twice && raw.length > 0) raw.push(copyOf(raw[0]));
        const sent = copyOf(raw) as Todo[];
        const plain = repairTodos(copyOf(raw));
        const fast = repairTodos(raw, known);
        expect(fast.problems).toEqual(plain.problems);
        expect(fast.todos).toEqual(plain.todos);
        // Unspoilt, whatever equals its known to-do is that to-do itself.
        if (spoils.length > 0 || twice) return;
        const before = indexTodos(known);
        const records = indexTodos(sent);
        for (const { todo } of indexTodos(fast.todos).values()) {
          const old = before.get(todo.id)?.todo;
          const record = records.get(todo.id)?.todo;
          if (old !== undefined && JSON.stringify(old) === JSON.stringify(record)) expect(todo).toBe(old);
          else expect(todo).not.toBe(old);
        }
      }),
    );
  });

  const tree = (): Todo[] => [
    { id: 1, text: "a", done: false, subtodos: [{ id: 11, text: "b", done: true, subtodos: [] }] },
    { id: 2, text: "c", done: false, tags: ["home"], recur: "daily", doneAt: 5, subtodos: [] },
    { id: 3, text: "d", done: false, subtodos: [] },
  ];

  it("keeps every unchanged to-do of the known tree and makes new objects only on the changed path", () => {
    const known = repairTodos(tree()).todos;
    const raw = copyOf(known) as { subtodos: { text: string }[] }[];
    (raw[0]?.subtodos[0] as { text: string }).text = "changed";
    const { todos, problems } = repairTodos(raw, known);
    expect(problems).toEqual([]);
    expect(todos[1]).toBe(known[1]);
    expect(todos[2]).toBe(known[2]);
    expect(todos[0]).not.toBe(known[0]);
    expect(todos[0]?.subtodos[0]?.text).toBe("changed");
  });

  it("finds a moved to-do's known copy by its id", () => {
    const known = repairTodos(tree()).todos;
    const raw = copyOf([known[2], known[0], known[1]]);
    const { todos } = repairTodos(raw, known);
    expect(todos).toEqual([known[2], known[0], known[1]]);
    todos.forEach((todo, at) => expect(todo).toBe([known[2], known[0], known[1]][at]));
  });

  it("never takes a to-do it did not answer itself, however equal", () => {
    const made = tree();
    const { todos, problems } = repairTodos(copyOf(made), made);
    expect(problems).toEqual([]);
    expect(todos).toEqual(made);
    todos.forEach((todo, at) => expect(todo).not.toBe(made[at]));
  });

  it("mends a known to-do's record whose id an earlier record took, as without the known tree", () => {
    const known = repairTodos(tree()).todos;
    const raw = copyOf([{ id: 3, text: "first", done: false, subtodos: [] }, ...known]);
    const fast = repairTodos(raw, known);
    expect(fast).toEqual(repairTodos(copyOf(raw)));
    expect(fast.todos.map((todo) => todo.id)).toEqual([3, 1, 2, 9000]);
    expect(fast.todos[1]).toBe(known[0]);
  });
});
