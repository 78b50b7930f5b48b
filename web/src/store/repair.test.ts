import { describe, expect, it } from "vitest";
import { repairWorkspaces } from "./repair";
import { WIRE_CAPS } from "../sync/wireCaps";
import { levelsInPreOrder } from "./testSupport";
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
      expect(repairWorkspaces(value)).toEqual({
        workspaces: [],
        problems: ["workspaces: not a list"],
        movedUp: 0,
      });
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

describe("the depth cap", () => {
  const CAP = WIRE_CAPS.depth;
  /** One chain of to-dos, each the only sub-to-do of the one before; ids 1 … levels. */
  const chain = (levels: number): unknown[] => {
    let list: unknown[] = [];
    for (let id = levels; id >= 1; id -= 1) list = [{ id, text: `t${id}`, done: false, subtodos: list }];
    return list;
  };
  /** The to-dos of a tree in pre-order, with their level (the root list is 1). */
  const levels = levelsInPreOrder;

  it.each([
    ["at the cap", CAP, 0],
    ["one past it", CAP + 1, 1],
    ["deeper than the engine's stack", 10_000, 10_000 - CAP],
  ])("keeps every to-do of a chain %s, in order, none deeper than the cap", (_, depth, moved) => {
    const { workspaces, problems, movedUp } = repairWorkspaces([{ name: "w", todos: chain(depth) }]);
    const seen = levels(workspaces[0]?.todos ?? []);
    expect(seen.map(([id]) => id)).toEqual(Array.from({ length: depth }, (_, i) => i + 1));
    expect(seen.map(([, level]) => level)).toEqual(
      Array.from({ length: depth }, (_, i) => Math.min(i + 1, CAP)),
    );
    expect(movedUp).toBe(moved);
    expect(problems).toEqual(
      moved === 0
        ? []
        : [expect.stringMatching(new RegExp(`nested past ${CAP} levels, moved up to level ${CAP}$`))],
    );
  });

  it("puts a subtree past the cap right after its ancestor at the cap, before that one's next sibling", () => {
    const deep = chain(CAP - 1) as { subtodos: unknown[] }[];
    let last = deep[0] as { subtodos: unknown[] };
    while (last.subtodos.length > 0) last = last.subtodos[0] as { subtodos: unknown[] };
    last.subtodos = [
      {
        ...sound,
        id: 500,
        subtodos: [
          { ...sound, id: 501, subtodos: [{ ...sound, id: 502 }] },
          { ...sound, id: 503 },
        ],
      },
      { ...sound, id: 600 },
    ];
    const { workspaces } = repairWorkspaces([{ name: "w", todos: deep }]);
    expect(levels(workspaces[0]?.todos ?? []).slice(CAP - 1)).toEqual([
      [500, CAP],
      [501, CAP],
      [502, CAP],
      [503, CAP],
      [600, CAP],
    ]);
  });

  it("does not take a known subtree where it would pass the cap", () => {
    const known = repairWorkspaces([{ name: "w", todos: chain(3) }]).workspaces[0]?.todos ?? [];
    const moved = chain(CAP - 1) as { subtodos: unknown[] }[];
    let last = moved[0] as { subtodos: unknown[] };
    while (last.subtodos.length > 0) last = last.subtodos[0] as { subtodos: unknown[] };
    // The known three-level chain, its ids out of the way, sent at level CAP.
    last.subtodos = JSON.parse(JSON.stringify(known).replace(/"id":(\d)/g, '"id":100$1')) as unknown[];
    const fresh = repairWorkspaces([
      { name: "w", todos: JSON.parse(JSON.stringify(last.subtodos)) as unknown[] },
    ]);
    const { workspaces } = repairWorkspaces([{ name: "w", todos: moved }], {
      known: fresh.workspaces[0]?.todos ?? [],
    });
    expect(Math.max(...levels(workspaces[0]?.todos ?? []).map(([, level]) => level))).toBe(CAP);
  });
});
