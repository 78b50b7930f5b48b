import { describe, expect, it } from "vitest";
import type { Todo } from "../../store/types";
import { decideBlur } from "./blurDecision";
import type { BlurInput } from "./blurDecision";

const todo = (text: string, extra: Partial<Todo> = {}): Todo => ({
  id: 5,
  text,
  done: false,
  subtodos: [],
  ...extra,
});
const child = todo("child");
const input = (
  value: string,
  stored = value,
  extra: Partial<BlurInput> = {},
  todoExtra: Partial<Todo> = {},
) => ({
  value,
  todo: todo(stored, todoExtra),
  canDiscard: true,
  windowFocused: true,
  focusTargetId: null,
  ...extra,
});

describe("decideBlur", () => {
  it("parses tokens into fields and leaves the words", () => {
    expect(
      decideBlur(input("two words #tag !! @weekdays", "two words #tag !! @weekdays", {}, { tags: ["Old"] })),
    ).toEqual({
      value: "two words",
      fields: { text: "two words", tags: ["Old", "tag"], priority: 2, recur: "weekdays" },
      discard: false,
    });
  });

  it("a text that is only a tag keeps the tag and is not discarded", () => {
    expect(decideBlur(input("#errand"))).toEqual({
      value: "",
      fields: { text: "", tags: ["errand"], priority: null, recur: null },
      discard: false,
    });
  });

  it.each<[string, BlurInput, boolean]>([
    ["a blank to-do is discarded", input("  "), true],
    ["not while the setting is off", input("", "", { canDiscard: false }), false],
    ["not when the window lost focus", input("", "", { windowFocused: false }), false],
    ["not with sub-to-dos", input("", "", {}, { subtodos: [child] }), false],
    ["not when focus moved to its own controls", input("", "", { focusTargetId: 5 }), false],
    ["yes when focus moved to another to-do", input("", "", { focusTargetId: 9 }), true],
    ["not with text", input("milk"), false],
  ])("%s", (_name, blur, discard) => {
    expect(decideBlur(blur).discard).toBe(discard);
  });

  it("takes the stored text when another member changed it while the field held focus", () => {
    expect(decideBlur(input("my old text", "their text"))).toEqual({
      value: "their text",
      fields: null,
      discard: false,
    });
    // Their text is what counts for discarding too.
    expect(decideBlur(input("", "their text")).discard).toBe(false);
  });

  it("leaves a plain text alone", () => {
    expect(decideBlur(input("milk"))).toEqual({ value: "milk", fields: null, discard: false });
  });
});
