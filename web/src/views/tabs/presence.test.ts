import { describe, expect, it } from "vitest";
import type { Todo, Workspace } from "../../store";
import { presenceTitle, presentIn } from "./presence";

const todo = (id: number, text: string, subtodos: Todo[] = []): Todo => ({ id, text, done: false, subtodos });
const forty = "0123456789".repeat(4);
const workspace: Workspace = {
  name: "Team",
  todos: [todo(1, "  Buy milk  "), todo(2, "   "), todo(3, "parent", [todo(4, `${forty}X`), todo(5, forty)])],
  shared: { id: "s1", owner: "ann", members: [] },
};

describe("presenceTitle", () => {
  it.each([
    ["at a to-do", 1, "Ann · on “Buy milk”"],
    ["at a nested to-do of 41 characters", 4, `Ann · on “${forty}…”`],
    ["at a nested to-do of exactly 40 characters", 5, `Ann · on “${forty}”`],
    ["at a blank to-do", 2, "Ann · here"],
    ["at a to-do that is gone", 99, "Ann · here"],
    ["at no to-do", null, "Ann · here"],
  ])("%s", (_, at, line) => {
    expect(presenceTitle(workspace, [{ id: "ann", name: "Ann", todo: at }])).toBe(line);
  });

  it("cuts at whole characters and joins people with line breaks", () => {
    const emoji = `${"a".repeat(39)}😀😀`;
    const ws: Workspace = { ...workspace, todos: [todo(7, emoji)] };
    expect(
      presenceTitle(ws, [
        { id: "ann", name: "Ann", todo: 7 },
        { id: "bob", name: "Bob", todo: null },
      ]),
    ).toBe(`Ann · on “${"a".repeat(39)}😀…”\nBob · here`);
  });
});

describe("presentIn", () => {
  const presence = new Map([["s1", [{ id: "ann", name: "Ann", todo: null }]]]);
  it.each([
    ["a shared workspace", workspace, 1],
    ["a shared workspace nobody is in", { ...workspace, shared: { id: "s2", owner: "a", members: [] } }, 0],
    ["a local workspace", { name: "Home", todos: [] }, 0],
  ])("%s", (_, ws, count) => {
    expect(presentIn(ws, presence)).toHaveLength(count);
  });
});
