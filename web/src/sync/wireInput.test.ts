import { describe, expect, it } from "vitest";
import {
  MAX_ASSIGNEE_LENGTH,
  MAX_BATCH_OPS,
  MAX_ORDER_IDS,
  MAX_TAGS,
  MAX_TEXT_LENGTH,
  MAX_TREE_DEPTH,
  MAX_TREE_TODOS,
  parseOps,
  parseTodoTree,
} from "./wireInput";

const put = (fields: object, extra: object = {}) => ({
  type: "put",
  id: 5,
  parentId: null,
  fields,
  ...extra,
});
const node = (id: number, extra: object = {}) => ({ id, text: "t", done: false, subtodos: [], ...extra });

function nested(depth: number): unknown[] {
  let list: unknown[] = [];
  for (let level = depth; level >= 1; level -= 1) list = [node(level, { subtodos: list })];
  return list;
}

describe("parseOps", () => {
  it("rebuilds a sound batch from its known properties", () => {
    const batch = [
      { type: "put", id: 5, parentId: null, new: true, fields: { text: "a", done: false, tags: ["x"] } },
      {
        type: "put",
        id: 6,
        parentId: 5,
        fields: { priority: null, recur: "mon", doneAt: 0, originalIndex: 3, assignee: "u-1" },
      },
      { type: "delete", id: 7 },
      { type: "order", parentId: null, ids: [6, 5, 6] },
      { type: "put", id: 8, parentId: null, fields: { text: null, done: null, tags: [] } },
    ];
    expect(parseOps(JSON.parse(JSON.stringify(batch)))).toEqual({ ok: true, ops: batch });
    expect(parseOps([])).toEqual({ ok: true, ops: [] });
  });

  it.each<[string, unknown, string]>([
    ["not a list", { ops: [] }, "ops must be a list"],
    ["an op that is not an object", [null], "ops[0] must be an object"],
    ["a list as an op", [[]], "ops[0] must be an object"],
    ["an unknown type", [{ type: "move", id: 1 }], 'ops[0].type must be "put", "delete" or "order"'],
    ["no type", [{ id: 1 }], 'ops[0].type must be "put", "delete" or "order"'],
    ["an unknown property", [{ type: "delete", id: 1, why: 1 }], 'ops[0] has an unknown property "why"'],
    [
      "__proto__ as a property",
      JSON.parse('[{"type":"delete","id":1,"__proto__":{}}]'),
      'ops[0] has an unknown property "__proto__"',
    ],
    ["a put without parentId", [{ type: "put", id: 1, fields: {} }], "ops[0].parentId is missing"],
    ["a put without fields", [{ type: "put", id: 1, parentId: null }], "ops[0].fields is missing"],
    ["a delete without id", [{ type: "delete" }], "ops[0].id is missing"],
    ["an id that is a text", [{ type: "delete", id: "1" }], "ops[0].id must be a positive whole number"],
    ["a fractional id", [{ type: "delete", id: 1.5 }], "ops[0].id must be a positive whole number"],
    ["an unsafe id", [{ type: "delete", id: 2 ** 53 }], "ops[0].id must be a positive whole number"],
    ["a zero id", [{ type: "delete", id: 0 }], "ops[0].id must be a positive whole number"],
    ["an id of null", [{ type: "delete", id: null }], "ops[0].id must be a positive whole number"],
    [
      "a text parentId",
      [put({}, { parentId: "1" })],
      "ops[0].parentId must be a positive whole number or null",
    ],
    ["new false", [put({}, { new: false })], "ops[0].new must be true when present"],
    ["fields a list", [put([])], "ops[0].fields must be an object"],
    ["an unknown field", [put({ colour: "red" })], 'ops[0].fields has an unknown property "colour"'],
    ["id as a field", [put({ id: 3 })], 'ops[0].fields has an unknown property "id"'],
    ["subtodos as a field", [put({ subtodos: [] })], 'ops[0].fields has an unknown property "subtodos"'],
    ["text a number", [put({ text: 1 })], "ops[0].fields.text must be a text"],
    ["done a text", [put({ done: "true" })], "ops[0].fields.done must be true or false"],
    ["tags a text", [put({ tags: "x" })], "ops[0].fields.tags must be a list of texts"],
    ["a tag that is a number", [put({ tags: ["x", 2] })], "ops[0].fields.tags[1] must be a text"],
    ["an empty tag", [put({ tags: [""] })], "ops[0].fields.tags[0] must not be empty"],
    ["priority 4", [put({ priority: 4 })], "ops[0].fields.priority must be 1, 2 or 3"],
    ["priority a text", [put({ priority: "2" })], "ops[0].fields.priority must be 1, 2 or 3"],
    [
      "an unknown repeat word",
      [put({ recur: "hourly" })],
      "ops[0].fields.recur must be one of daily, weekdays, weekly, monthly, mon, tue, wed, thu, fri, sat, sun",
    ],
    [
      "recur constructor",
      [put({ recur: "constructor" })],
      "ops[0].fields.recur must be one of daily, weekdays, weekly, monthly, mon, tue, wed, thu, fri, sat, sun",
    ],
    [
      "a negative doneAt",
      [put({ doneAt: -1 })],
      "ops[0].fields.doneAt must be a whole number of milliseconds, 0 or more",
    ],
    [
      "a fractional originalIndex",
      [put({ originalIndex: 0.5 })],
      "ops[0].fields.originalIndex must be a whole number, 0 or more",
    ],
    ["an assignee that is a number", [put({ assignee: 7 })], "ops[0].fields.assignee must be a text"],
    ["order ids a text", [{ type: "order", parentId: null, ids: "1,2" }], "ops[0].ids must be a list of ids"],
    [
      "an order id that is not an id",
      [{ type: "order", parentId: 1, ids: [1, -2] }],
      "ops[0].ids[1] must be a positive whole number",
    ],
    ["an order without parentId", [{ type: "order", ids: [] }], "ops[0].parentId is missing"],
    [
      "the fault after sound ops",
      [{ type: "delete", id: 1 }, { type: "delete", id: 2 }, put({ priority: 0 })],
      "ops[2].fields.priority must be 1, 2 or 3",
    ],
  ])("refuses %s", (_name, value, error) => {
    expect(parseOps(value)).toEqual({ ok: false, error, tooLarge: false });
  });

  it.each<[string, unknown, string]>([
    [
      "too many ops",
      Array.from({ length: MAX_BATCH_OPS + 1 }, () => ({ type: "delete", id: 1 })),
      `ops has more than ${MAX_BATCH_OPS} operations`,
    ],
    [
      "a text too long",
      [put({ text: "x".repeat(MAX_TEXT_LENGTH + 1) })],
      `ops[0].fields.text is longer than ${MAX_TEXT_LENGTH} characters`,
    ],
    [
      "too many tags",
      [put({ tags: Array.from({ length: MAX_TAGS + 1 }, (_, i) => `t${i}`) })],
      `ops[0].fields.tags has more than ${MAX_TAGS} tags`,
    ],
    [
      "an assignee too long",
      [put({ assignee: "u".repeat(MAX_ASSIGNEE_LENGTH + 1) })],
      `ops[0].fields.assignee is longer than ${MAX_ASSIGNEE_LENGTH} characters`,
    ],
    [
      "too many order ids",
      [{ type: "order", parentId: null, ids: Array.from({ length: MAX_ORDER_IDS + 1 }, () => 1) }],
      `ops[0].ids has more than ${MAX_ORDER_IDS} ids`,
    ],
  ])("refuses %s as too large", (_name, value, error) => {
    expect(parseOps(value)).toEqual({ ok: false, error, tooLarge: true });
  });

  it("accepts a batch at the caps", () => {
    const batch = Array.from({ length: MAX_BATCH_OPS }, (_, i) =>
      put({ text: "x".repeat(i === 0 ? MAX_TEXT_LENGTH : 1) }),
    );
    expect(parseOps(batch).ok).toBe(true);
  });
});

describe("parseTodoTree", () => {
  it("rebuilds a sound tree, leaving out null fields and workspaceColor", () => {
    const given = [
      node(1, {
        workspaceColor: "#fff",
        priority: null,
        tags: ["a"],
        subtodos: [
          node(2, { recur: "daily", doneAt: 4, originalIndex: 0, assignee: "u-1", workspaceColor: null }),
        ],
      }),
    ];
    expect(parseTodoTree(given)).toEqual({
      ok: true,
      todos: [
        node(1, {
          tags: ["a"],
          subtodos: [node(2, { recur: "daily", doneAt: 4, originalIndex: 0, assignee: "u-1" })],
        }),
      ],
    });
    expect(parseTodoTree([])).toEqual({ ok: true, todos: [] });
  });

  it.each<[string, unknown, string]>([
    ["not a list", {}, "todos must be a list"],
    ["a to-do that is not an object", [1], "todos[0] must be an object"],
    ["an unknown property", [node(1, { pinned: true })], 'todos[0] has an unknown property "pinned"'],
    ["no id", [{ text: "t", done: false, subtodos: [] }], "todos[0].id is missing"],
    ["no text", [{ id: 1, done: false, subtodos: [] }], "todos[0].text is missing"],
    ["text null", [node(1, { text: null })], "todos[0].text must be a text"],
    ["no done", [{ id: 1, text: "t", subtodos: [] }], "todos[0].done is missing"],
    ["no subtodos", [{ id: 1, text: "t", done: false }], "todos[0].subtodos is missing"],
    ["subtodos not a list", [node(1, { subtodos: {} })], "todos[0].subtodos must be a list"],
    ["a repeated id", [node(1, { subtodos: [node(2)] }), node(2)], "todos[1].id 2 is used twice in the tree"],
    [
      "a bad id deep down",
      [node(1, { subtodos: [node(2, { subtodos: [node(-3)] })] })],
      "todos[0].subtodos[0].subtodos[0].id must be a positive whole number",
    ],
    [
      "a bad field deep down",
      [node(1, { subtodos: [node(2, { priority: 9 })] })],
      "todos[0].subtodos[0].priority must be 1, 2 or 3",
    ],
    [
      "an unknown repeat word",
      [node(1, { recur: "yearly" })],
      "todos[0].recur must be one of daily, weekdays, weekly, monthly, mon, tue, wed, thu, fri, sat, sun",
    ],
  ])("refuses %s", (_name, value, error) => {
    expect(parseTodoTree(value)).toEqual({ ok: false, error, tooLarge: false });
  });

  it.each<[string, unknown, string]>([
    [
      "too deep",
      nested(MAX_TREE_DEPTH + 1),
      `todos${"[0].subtodos".repeat(MAX_TREE_DEPTH)}[0] is nested deeper than ${MAX_TREE_DEPTH} levels`,
    ],
    [
      "too many to-dos",
      Array.from({ length: MAX_TREE_TODOS + 1 }, (_, i) => node(i + 1)),
      `todos has more than ${MAX_TREE_TODOS} to-dos`,
    ],
  ])("refuses %s as too large", (_name, value, error) => {
    expect(parseTodoTree(value)).toEqual({ ok: false, error, tooLarge: true });
  });

  it("accepts a tree at the depth cap", () => {
    expect(parseTodoTree(nested(MAX_TREE_DEPTH)).ok).toBe(true);
  });
});
