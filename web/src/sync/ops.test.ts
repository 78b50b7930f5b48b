import { describe, expect, it } from "vitest";
import { deepFreeze, todo } from "../store/testSupport";
import type { Todo } from "../store/types";
import { applyOps, compactOps, fieldValue, mergeOrder, sameValue, stripWorkspaceColor, type Op } from "./ops";
import { diffTodos } from "./opsDiff";

const tree = (...todos: Todo[]): readonly Todo[] => deepFreeze(todos);

describe("fieldValue and sameValue", () => {
  it.each([
    ["absent", todo(1), "priority", null],
    ["empty list", todo(1, { tags: [] }), "tags", null],
    ["a list", todo(1, { tags: ["a"] }), "tags", ["a"]],
    ["empty text is a value", todo(1, { text: "" }), "text", ""],
    ["false is a value", todo(1), "done", false],
    ["zero is a value", todo(1, { originalIndex: 0 }), "originalIndex", 0],
  ] as const)("%s", (_name, given, name, expected) => {
    expect(fieldValue(given, name)).toEqual(expected);
  });

  it.each([
    [["a", "b"], ["a", "b"], true],
    [["a", "b"], ["b", "a"], false],
    [["a"], ["a", "b"], false],
    [null, null, true],
    [1, 1, true],
    ["1", 1, false],
    [null, "", false],
  ] as const)("%j and %j are equal: %s", (a, b, expected) => {
    expect(sameValue(a, b)).toBe(expected);
  });
});

describe("diffTodos", () => {
  const base = tree(todo(1, { tags: ["x"], assignee: "u-1" }), todo(2, { subtodos: [todo(3)] }), todo(4));

  it("gives nothing for the same tree or an equal copy", () => {
    expect(diffTodos(base, base)).toEqual([]);
    expect(diffTodos(base, structuredClone(base))).toEqual([]);
  });

  it("treats an empty tag list as no tags", () => {
    expect(diffTodos(tree(todo(1)), tree(todo(1, { tags: [] })))).toEqual([]);
  });

  it.each<[string, readonly Todo[], readonly Todo[], Op[]]>([
    [
      "a new to-do with two children",
      tree(todo(1)),
      tree(todo(1), todo(5, { text: "n", subtodos: [todo(6, { priority: 2 }), todo(7)] })),
      [
        { type: "put", id: 5, parentId: null, new: true, fields: { text: "n", done: false } },
        { type: "put", id: 6, parentId: 5, new: true, fields: { text: "t6", done: false, priority: 2 } },
        { type: "put", id: 7, parentId: 5, new: true, fields: { text: "t7", done: false } },
        { type: "order", parentId: null, ids: [1, 5] },
        { type: "order", parentId: 5, ids: [6, 7] },
      ],
    ],
    [
      "ticking a to-do that moves to the bottom",
      tree(todo(1), todo(2)),
      tree(todo(2), todo(1, { done: true, originalIndex: 0 })),
      [
        { type: "put", id: 1, parentId: null, fields: { done: true, originalIndex: 0 } },
        { type: "order", parentId: null, ids: [2, 1] },
      ],
    ],
    [
      "removing all tags and clearing the assignee",
      tree(todo(1, { tags: ["x", "y"], assignee: "u-1" })),
      tree(todo(1)),
      [{ type: "put", id: 1, parentId: null, fields: { tags: null, assignee: null } }],
    ],
    [
      "deleting a to-do with a child",
      tree(todo(1), todo(2, { subtodos: [todo(3)] }), todo(4)),
      tree(todo(1, { text: "edited" }), todo(4)),
      [
        { type: "put", id: 1, parentId: null, fields: { text: "edited" } },
        { type: "delete", id: 2 },
        { type: "delete", id: 3 },
        { type: "order", parentId: null, ids: [1, 4] },
      ],
    ],
    [
      "moving a to-do to another parent",
      tree(todo(1, { subtodos: [todo(3), todo(4)] }), todo(2)),
      tree(todo(1, { subtodos: [todo(4)] }), todo(2, { subtodos: [todo(3)] })),
      [
        { type: "put", id: 3, parentId: 2, fields: {} },
        { type: "order", parentId: 1, ids: [4] },
        { type: "order", parentId: 2, ids: [3] },
      ],
    ],
    [
      "moving a to-do within its list",
      tree(todo(1, { subtodos: [todo(3), todo(4)] })),
      tree(todo(1, { subtodos: [todo(4), todo(3)] })),
      [{ type: "order", parentId: 1, ids: [4, 3] }],
    ],
    [
      "a child lifted to the root above its old parent",
      tree(todo(1, { subtodos: [todo(2)] })),
      tree(todo(2), todo(1)),
      [
        { type: "put", id: 2, parentId: null, fields: {} },
        { type: "order", parentId: null, ids: [2, 1] },
        { type: "order", parentId: 1, ids: [] },
      ],
    ],
  ])("%s", (_name, before, after, expected) => {
    const ops = diffTodos(before, after);
    expect(ops).toEqual(expected);
    expect(applyOps(before, ops)).toEqual(after);
  });
});

describe("applyOps", () => {
  const base = tree(todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4));

  it("answers the very same tree when there is nothing to apply", () => {
    expect(applyOps(base, [])).toBe(base);
  });

  it("never changes its input and copies only the path to what changed", () => {
    const result = applyOps(base, [{ type: "put", id: 3, parentId: 3, fields: { tags: ["a"] } }]);
    expect(result).not.toBe(base);
    expect(result[0]).not.toBe(base[0]);
    expect(result[0]?.subtodos[0]?.subtodos[0]).toEqual({ ...todo(3), tags: ["a"] });
    expect(result[1]).toBe(base[1]);
  });

  it("answers the very same tree when nothing in the batch fits it", () => {
    const ops: Op[] = [
      { type: "put", id: 9, parentId: null, fields: { text: "x" } },
      { type: "delete", id: 9 },
      { type: "order", parentId: 1, ids: [2] },
    ];
    expect(applyOps(base, ops)).toBe(base);
  });

  it.each<[string, Op[], readonly Todo[]]>([
    [
      "a put that would make a to-do its own ancestor still sets its fields",
      [{ type: "put", id: 1, parentId: 3, fields: { text: "kept" } }],
      tree(todo(1, { text: "kept", priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4)),
    ],
    [
      "a put under itself is no move",
      [{ type: "put", id: 4, parentId: 4, fields: { done: true } }],
      tree(todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4, { done: true })),
    ],
    [
      "a put for an unknown id without new",
      [{ type: "put", id: 9, parentId: null, fields: { text: "x" } }],
      base,
    ],
    [
      "a creating put whose parent does not exist",
      [{ type: "put", id: 9, parentId: 99, new: true, fields: { text: "x" } }],
      base,
    ],
    [
      "a put to a missing parent does not move but sets fields",
      [{ type: "put", id: 4, parentId: 99, fields: { text: "x" } }],
      tree(todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4, { text: "x" })),
    ],
    ["a delete of an unknown id", [{ type: "delete", id: 9 }], base],
    ["an order of a missing list", [{ type: "order", parentId: 99, ids: [4, 1] }], base],
    [
      "null text, done and priority clear to their defaults",
      [{ type: "put", id: 1, parentId: null, fields: { text: null, done: null, priority: null } }],
      tree(todo(1, { text: "", subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4)),
    ],
    [
      "a creating put appends a new to-do with its fields",
      [{ type: "put", id: 9, parentId: 2, new: true, fields: { text: "n", recur: "daily" } }],
      tree(
        todo(1, {
          priority: 3,
          subtodos: [
            todo(2, { subtodos: [todo(3), { id: 9, text: "n", done: false, recur: "daily", subtodos: [] }] }),
          ],
        }),
        todo(4),
      ),
    ],
    [
      "a creating put of a known id is a plain put",
      [{ type: "put", id: 4, parentId: null, new: true, fields: { text: "same" } }],
      tree(todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4, { text: "same" })),
    ],
    [
      "a move goes to the end of the target list",
      [{ type: "put", id: 3, parentId: null, fields: {} }],
      tree(todo(1, { priority: 3, subtodos: [todo(2)] }), todo(4), todo(3)),
    ],
    [
      "a delete takes the subtree out of the index too",
      [
        { type: "delete", id: 2 },
        { type: "put", id: 3, parentId: null, fields: { text: "gone" } },
      ],
      tree(todo(1, { priority: 3 }), todo(4)),
    ],
    [
      "an order keeps children it does not name",
      [{ type: "order", parentId: null, ids: [4] }],
      tree(todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4)),
    ],
    [
      "operations apply in order: a to-do created, then moved below a sibling",
      [
        { type: "put", id: 9, parentId: null, new: true, fields: { text: "n" } },
        { type: "put", id: 9, parentId: 4, fields: {} },
        { type: "order", parentId: null, ids: [4, 1] },
      ],
      tree(
        todo(4, { subtodos: [todo(9, { text: "n" })] }),
        todo(1, { priority: 3, subtodos: [todo(2, { subtodos: [todo(3)] })] }),
      ),
    ],
  ])("%s", (_name, ops, expected) => {
    expect(applyOps(base, ops)).toEqual(expected);
  });

  it("copies a list value instead of keeping the operation's", () => {
    const tags = ["a"];
    const result = applyOps(base, [{ type: "put", id: 4, parentId: null, fields: { tags } }]);
    tags.push("b");
    expect(result[1]?.tags).toEqual(["a"]);
  });
});

describe("mergeOrder", () => {
  it.each([
    ["named ids first, the others after the id they followed", [1, 2, 3, 4], [3, 1], [3, 4, 1, 2]],
    ["an operation that names none of the ids", [1, 2, 3], [7, 8], [1, 2, 3]],
    ["an empty operation", [1, 2, 3], [], [1, 2, 3]],
    ["duplicates in the operation keep the first", [1, 2, 3], [3, 1, 3, 2], [3, 1, 2]],
    ["ids the list lacks are ignored", [1, 2], [9, 2, 8, 1], [2, 1]],
    ["an unnamed first id goes to the front", [1, 2, 3], [3, 2], [1, 3, 2]],
    ["an empty list", [], [1, 2], []],
  ])("%s", (_name, current, ids, expected) => {
    expect(mergeOrder(current, ids)).toEqual(expected);
  });
});

describe("compactOps", () => {
  const put = (id: number, parentId: number | null, fields: object, isNew = false): Op =>
    isNew ? { type: "put", id, parentId, new: true, fields } : { type: "put", id, parentId, fields };
  const order = (parentId: number | null, ids: number[]): Op => ({ type: "order", parentId, ids });

  it.each<[string, Op[], Op[]]>([
    [
      "a creating put and a later put of the same id and parent become one creating put",
      [put(1, null, { text: "a", done: false }, true), put(1, null, { text: "b", tags: ["x"] })],
      [put(1, null, { text: "b", done: false, tags: ["x"] }, true)],
    ],
    [
      "new is kept when only the later put had it",
      [put(1, 2, { text: "a" }), put(1, 2, {}, true)],
      [put(1, 2, { text: "a" }, true)],
    ],
    [
      "two orders of one parent: the later one stays",
      [order(1, [2, 3]), order(1, [3, 2])],
      [order(1, [3, 2])],
    ],
    [
      "a put between two orders of one parent keeps the three apart",
      [order(null, [1, 2]), put(1, null, { done: true }), order(null, [2, 1])],
      [order(null, [1, 2]), put(1, null, { done: true }), order(null, [2, 1])],
    ],
    [
      "two puts of one id with different parents",
      [put(1, null, {}), put(1, 2, {})],
      [put(1, null, {}), put(1, 2, {})],
    ],
    ["orders of different parents", [order(null, [1]), order(1, [2])], [order(null, [1]), order(1, [2])]],
    [
      "only neighbours merge",
      [put(1, null, { text: "a" }), put(2, null, {}), put(1, null, { text: "b" })],
      [put(1, null, { text: "a" }), put(2, null, {}), put(1, null, { text: "b" })],
    ],
    [
      "a run of edits of one to-do",
      [
        put(1, null, { text: "a" }),
        put(1, null, { text: "ab" }),
        put(1, null, { text: "abc", done: true }),
        { type: "delete", id: 1 },
      ],
      [put(1, null, { text: "abc", done: true }), { type: "delete", id: 1 }],
    ],
  ])("%s", (_name, ops, expected) => {
    expect(compactOps(deepFreeze(ops))).toEqual(expected);
  });
});

describe("stripWorkspaceColor", () => {
  it("removes the colour at every depth and leaves the input alone", () => {
    const given = tree(
      todo(1, { workspaceColor: "#fff", subtodos: [todo(2, { workspaceColor: null, tags: ["a"] })] }),
    );
    const stripped = stripWorkspaceColor(given);
    expect(stripped).toEqual([todo(1, { subtodos: [todo(2, { tags: ["a"] })] })]);
    expect(JSON.stringify(stripped)).not.toContain("workspaceColor");
    expect(given[0]?.workspaceColor).toBe("#fff");
  });
});
