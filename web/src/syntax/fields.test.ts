import { describe, expect, it } from "vitest";
import type { Todo } from "../store/types";
import { formatSmartSuffix, mergeSmartFields } from "./fields";
import { parseSmartInput } from "./smartInput";

function todo(fields: Partial<Todo> = {}): Todo {
  return Object.freeze({ id: 1, text: "x", done: false, subtodos: Object.freeze([]), ...fields });
}

describe("mergeSmartFields", () => {
  it.each([
    [
      "adds only tags new without regard to case",
      todo({ tags: Object.freeze(["Shop"]) }),
      "milk #shop #home",
      { text: "milk", tags: ["Shop", "home"], priority: null, recur: null },
    ],
    [
      "keeps priority and rule when the parse has none",
      todo({ priority: 3, recur: "weekly" }),
      "milk",
      { text: "milk", tags: null, priority: 3, recur: "weekly" },
    ],
    [
      "replaces priority and rule",
      todo({ priority: 3, recur: "weekly" }),
      "milk ! @mon",
      { text: "milk", tags: null, priority: 1, recur: "mon" },
    ],
    [
      "no tags anywhere is a removal",
      todo(),
      "plain",
      { text: "plain", tags: null, priority: null, recur: null },
    ],
  ] as const)("%s", (_name, before, input, expected) => {
    expect(mergeSmartFields(before, parseSmartInput(input))).toEqual(expected);
  });

  it("leaves the to-do's tag list alone", () => {
    const tags = Object.freeze(["a"]);
    const fields = mergeSmartFields(todo({ tags }), parseSmartInput("#b"));
    expect(fields.tags).toEqual(["a", "b"]);
    expect(fields.tags).not.toBe(tags);
    expect(tags).toEqual(["a"]);
  });
});

describe("formatSmartSuffix", () => {
  it.each([
    [todo(), ""],
    [todo({ tags: ["a", "b"], priority: 3, recur: "mon" }), "#a #b !!! @mon"],
    [todo({ priority: 1 }), "!"],
    [todo({ recur: "daily" }), "@daily"],
    [todo({ tags: ["x"] }), "#x"],
  ])("%j → %j", (item, expected) => {
    expect(formatSmartSuffix(item)).toBe(expected);
  });

  it("round-trips through the parser", () => {
    const item = todo({ text: "Buy", tags: ["Shop", "übung"], priority: 2, recur: "weekdays" });
    expect(parseSmartInput(`${item.text} ${formatSmartSuffix(item)}`)).toEqual({
      text: "Buy",
      tags: ["Shop", "übung"],
      priority: 2,
      recur: "weekdays",
    });
  });
});
