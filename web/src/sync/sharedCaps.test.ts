import { describe, expect, it } from "vitest";
import { todo } from "../store/testSupport";
import type { Todo, Workspace } from "../store/types";
import { pasteRefusal, sharedTextRefusal } from "./sharedCaps";
import { ofChars } from "./testSizes";
import { WIRE_CAPS } from "./wireCaps";

const flat = (count: number, from = 1): Todo[] => Array.from({ length: count }, (_, n) => todo(from + n));
const nested = (levels: number): Todo[] => {
  let list: Todo[] = [];
  for (let level = levels; level >= 1; level -= 1) list = [todo(level, { subtodos: list })];
  return list;
};
const shared = (todos: Todo[]): Workspace => ({
  name: "Team",
  todos,
  shared: { id: "s-1", owner: "u-1", members: ["u-1"] },
});

describe("a paste into a shared workspace, one step past each cap", () => {
  const flatChars = JSON.stringify(flat(3)).length;
  const rows: [string, Workspace | undefined, Todo[], string | null][] = [
    ["to-dos up to the cap", shared(flat(9000)), flat(1000, 20_000), null],
    ["one to-do past the cap", shared(flat(9000)), flat(1001, 20_000), "Too many todos to share"],
    ["nested to the cap", shared([]), nested(WIRE_CAPS.depth), null],
    ["nested one level past it", shared([]), nested(WIRE_CAPS.depth + 1), "Nested too deep to share"],
    ["a text at the cap", shared([]), [todo(1, { text: "x".repeat(WIRE_CAPS.textLength) })], null],
    [
      "a text one character past it",
      shared([]),
      [todo(1, { text: "x".repeat(WIRE_CAPS.textLength + 1) })],
      "A pasted todo is too long to share",
    ],
    // The two lists' texts join with a comma, less one pair of brackets.
    [
      "characters up to the cap",
      shared(flat(3)),
      ofChars(WIRE_CAPS.workspaceChars - flatChars + 1, 10),
      null,
    ],
    [
      "one character past it",
      shared(flat(3)),
      ofChars(WIRE_CAPS.workspaceChars - flatChars + 2, 10),
      "Too much text to share",
    ],
    ["a local workspace has no caps", { name: "Mine", todos: flat(9000) }, flat(1001, 20_000), null],
  ];
  it.each(rows)("%s", (_name, workspace, pasted, title) => {
    expect(pasteRefusal(workspace, pasted)?.title ?? null).toBe(title);
  });

  it("says how many and what the cap is", () => {
    expect(pasteRefusal(shared(flat(9000)), flat(1001, 20_000))?.subtitle).toBe(
      "“Team” would hold 10,001 todos, and a shared workspace can hold at most 10,000. Nothing was pasted.",
    );
  });
});

describe("the stored size", () => {
  it("is the to-dos' JSON text, measured to the character", () => {
    expect(JSON.stringify(ofChars(WIRE_CAPS.workspaceChars)).length).toBe(WIRE_CAPS.workspaceChars);
  });

  it("a 10 MB paste says how much and what the cap is", () => {
    const pasted = Array.from({ length: 9990 }, (_, n) => todo(n + 10, { text: "x".repeat(1000) }));
    const chars = JSON.stringify([...flat(3), ...pasted]).length;
    expect(pasteRefusal(shared(flat(3)), pasted)?.subtitle).toBe(
      `“Team” would hold ${chars.toLocaleString("en-US")} characters of todos, and a shared workspace can hold at most 8,388,608. Nothing was pasted.`,
    );
  });
});

describe("a shared to-do's text", () => {
  it("is refused one character past the cap, saying so", () => {
    expect(sharedTextRefusal("x".repeat(WIRE_CAPS.textLength))).toBeNull();
    expect(sharedTextRefusal("x".repeat(25_000))).toMatchObject({
      title: "This todo is too long to share",
      subtitle:
        "The text would have 25,000 characters, and a todo in a shared workspace can have at most 20,000. The change wasn't made.",
    });
  });
});
