import { describe, expect, it } from "vitest";
import { workspaceAccent, workspaceColorVar } from "./workspaceColor";

describe("workspaceColorVar", () => {
  it.each([
    [undefined, undefined],
    [null, undefined],
    ["", undefined],
    ["#f87171", "var(--ws-0)"],
    ["#F87171", "var(--ws-0)"],
    ["#f472b6", "var(--ws-11)"],
    ["#2DD4BF", "var(--ws-6)"],
    ["#123456", "#123456"],
    ["rgb(1, 2, 3)", "rgb(1, 2, 3)"],
    ["teal", "teal"],
    // Outside data that is no colour must never reach a style.
    [42, undefined],
    [{ toString: () => "#f87171" }, undefined],
    ["red; background: url(https://x.test/a)", undefined],
    ["var(--ws-1)", undefined],
    ["url(x)", undefined],
    ["#12345", undefined],
  ])("%j → %j", (colour, expected) => expect(workspaceColorVar(colour)).toBe(expected));
});

describe("workspaceAccent", () => {
  it.each([
    [undefined, "var(--accent-default)"],
    ["", "var(--accent-default)"],
    ["nonsense(", "var(--accent-default)"],
    ["#fb923c", "var(--ws-1)"],
    ["#abcdef", "#abcdef"],
  ])("%j → %s", (colour, expected) => expect(workspaceAccent(colour)).toBe(expected));
});
