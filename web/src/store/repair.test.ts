import { describe, expect, it } from "vitest";
import { repairWorkspaces } from "./repair";
import { collectTodoIds } from "./tree";
import type { Todo } from "./types";

function counter(start = 9000): () => number {
  let next = start;
  return () => next++;
}

/** Repairs one workspace holding the given to-do records and answers its root list. */
function repairTodos(records: unknown[]): { todos: readonly Todo[]; problems: string[] } {
  const { workspaces, problems } = repairWorkspaces([{ name: "w", todos: records }], { newId: counter() });
  return { todos: workspaces[0]?.todos ?? [], problems };
}

const sound = { id: 1, text: "a", done: false, subtodos: [] };

describe("repairWorkspaces", () => {
  it("passes a sound list through without problems", () => {
    const input = [
      {
        name: "w",
        pinned: false,
        color: "#a1b2c3",
        shared: { id: "u-1", owner: "me", members: ["me", "you"] },
        todos: [
          {
            id: 1,
            text: "a",
            done: true,
            tags: ["x"],
            priority: 2,
            recur: "weekly",
            doneAt: 5,
            originalIndex: 0,
            assignee: "you",
            subtodos: [{ id: 2, text: "b", done: false, subtodos: [] }],
          },
        ],
      },
    ];
    const { workspaces, problems } = repairWorkspaces(input);
    expect(problems).toEqual([]);
    expect(workspaces).toEqual(input);
  });

  it.each([
    ["no subtodos", { id: 1, text: "a", done: false }, { subtodos: [] }],
    ["subtodos not a list", { ...sound, subtodos: "x" }, { subtodos: [] }],
    ["text a number", { ...sound, text: 5 }, { text: "" }],
    ["done a string", { ...sound, done: "yes" }, { done: false }],
    ["unknown recur", { ...sound, recur: "hourly" }, { recur: undefined }],
    ["recur constructor", { ...sound, recur: "constructor" }, { recur: undefined }],
    ["recur __proto__", { ...sound, recur: "__proto__" }, { recur: undefined }],
    ["priority 4", { ...sound, priority: 4 }, { priority: undefined }],
    ["priority a string", { ...sound, priority: "3" }, { priority: undefined }],
    ["doneAt without recur", { ...sound, doneAt: 5 }, { doneAt: undefined }],
    ["doneAt a string", { ...sound, recur: "daily", doneAt: "5" }, { doneAt: undefined, recur: "daily" }],
    ["negative originalIndex", { ...sound, originalIndex: -1 }, { originalIndex: undefined }],
    ["assignee a number", { ...sound, assignee: 7 }, { assignee: undefined }],
    ["tags not a list", { ...sound, tags: "x" }, { tags: undefined }],
    [
      "tags with repeats and non-texts",
      { ...sound, tags: ["Home", 3, "home", "work", ""] },
      { tags: ["Home", "work"] },
    ],
    ["tags all bad", { ...sound, tags: [1, 2] }, { tags: undefined }],
  ])("mends a to-do with %s", (_, record, expected) => {
    const { todos, problems } = repairTodos([record]);
    expect(problems).not.toEqual([]);
    expect(todos).toHaveLength(1);
    for (const [key, value] of Object.entries(expected)) {
      if (value === undefined) expect(Object.hasOwn(todos[0] ?? {}, key), key).toBe(false);
      else expect(todos[0]?.[key as keyof Todo]).toEqual(value);
    }
    expect(todos[0]?.id).toBe(1);
  });

  it("drops only the records that cannot be to-dos, at any depth", () => {
    const { todos, problems } = repairTodos([
      null,
      3,
      "x",
      [],
      { ...sound, subtodos: [7, { ...sound, id: 2 }] },
    ]);
    expect(todos.map((t) => t.id)).toEqual([1]);
    expect(todos[0]?.subtodos.map((t) => t.id)).toEqual([2]);
    expect(problems).toHaveLength(5);
  });

  it("keeps the first of two equal ids and gives later ones fresh ids no other record holds", () => {
    const { workspaces } = repairWorkspaces(
      [
        { name: "a", todos: [{ ...sound, id: 5, subtodos: [{ ...sound, id: 5 }] }] },
        {
          name: "b",
          todos: [
            { ...sound, id: 5 },
            { ...sound, id: 9000 },
            { ...sound, id: "x" },
          ],
        },
      ],
      { newId: counter(9000) },
    );
    const ids = workspaces.flatMap((w) => collectTodoIds(w.todos));
    expect(ids[0]).toBe(5);
    expect(ids).toContain(9000);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it.each([
    ["an id of 0, which names the root Completed group", 0],
    ["a negative id", -4],
    ["a fractional id", 1.5],
    ["an id beyond exact integers", 2 ** 60],
  ])("gives a fresh id for %s", (_, id) => {
    const { todos } = repairTodos([{ ...sound, id }]);
    expect(todos[0]?.id).toBe(9000);
  });

  it("drops a workspace without a text name, alone, and mends the others", () => {
    const { workspaces, problems } = repairWorkspaces([
      { todos: [] },
      { name: 3, todos: [] },
      "w",
      { name: "kept", todos: "x", pinned: "no", color: "url(x)" },
    ]);
    expect(workspaces).toEqual([{ name: "kept", todos: [] }]);
    expect(problems).toHaveLength(6);
  });

  it.each([
    ["not a record", "x"],
    ["no id", { owner: "o", members: [] }],
    ["members not a list", { id: "i", owner: "o", members: "m" }],
    ["a member not a text", { id: "i", owner: "o", members: ["a", 1] }],
  ])("removes `shared` when it is %s", (_, shared) => {
    const { workspaces } = repairWorkspaces([{ name: "w", todos: [], shared }]);
    expect(workspaces[0]).toEqual({ name: "w", todos: [] });
  });

  it("answers an empty list with a problem for a value that is not a list", () => {
    for (const value of [null, {}, "[]", 3]) {
      expect(repairWorkspaces(value)).toEqual({ workspaces: [], problems: ["workspaces: not a list"] });
    }
  });

  it("reads prototype keys of parsed JSON as plain data", () => {
    const parsed = JSON.parse(
      '[{"name":"w","__proto__":{"polluted":true},"todos":[{"__proto__":{"id":3},"constructor":1,"text":"a","done":false,"subtodos":[]}]}]',
    ) as unknown;
    const { workspaces } = repairWorkspaces(parsed, { newId: counter() });
    expect(workspaces[0]?.todos[0]?.id).toBe(9000);
    expect(Object.getPrototypeOf(workspaces[0])).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
