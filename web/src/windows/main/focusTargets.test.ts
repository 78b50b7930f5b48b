import { describe, expect, it } from "vitest";
import type { Todo } from "../../store";
import { deleteFocusTarget, rememberFocus, topLevelAncestor, type FocusEntry } from "./focusTargets";

const todo = (id: number, subtodos: Todo[] = []): Todo => ({ id, text: "", done: false, subtodos });

describe("the focus memo", () => {
  it.each([
    [{ current: null, previous: null }, 5, { current: 5, previous: null }],
    [{ current: 5, previous: null }, 7, { current: 7, previous: 5 }],
    [{ current: 7, previous: 5 }, 7, { current: 7, previous: 5 }],
    [{ current: 7, previous: 5 }, null, { current: 7, previous: 5 }],
  ])("%j then %j", (memo, id, next) => {
    expect(rememberFocus(memo, id)).toEqual(next);
  });
});

// 1, 2 (with 21, 22 inside), 3 in document order; deleting 2 marks 2, 21 and 22 as its block.
const entries = (victim: number): FocusEntry[] =>
  [1, 2, 21, 22, 3].map((id) => ({
    id,
    withinVictim: victim === 2 ? [2, 21, 22].includes(id) : id === victim,
  }));

describe("where focus goes on delete", () => {
  it.each([
    ["back to the to-do focus came from", 3, { current: 3, previous: 1 }, 1],
    ["to the focused to-do when another one is deleted", 1, { current: 3, previous: null }, 3],
    ["not into the deleted block", 2, { current: 2, previous: 21 }, 1],
    ["the element before, with nothing remembered", 3, { current: null, previous: null }, 22],
    ["the next one when the first is deleted and nothing was before", 1, { current: 1, previous: null }, 2],
    ["past the deleted block when it is first", 2, { current: null, previous: null }, 1],
    ["the parent before a child", 21, { current: 21, previous: null }, 2],
  ])("%s", (_, victim, memo, target) => {
    expect(deleteFocusTarget(entries(victim), victim, memo)).toBe(target);
  });

  it("has nowhere to go when the only to-do is deleted", () => {
    expect(deleteFocusTarget([{ id: 1, withinVictim: true }], 1, { current: 1, previous: null })).toBeNull();
  });

  it("skips the whole deleted block when it comes first", () => {
    const block = [2, 21, 22, 3].map((id) => ({ id, withinVictim: id !== 3 }));
    expect(deleteFocusTarget(block, 2, { current: null, previous: null })).toBe(3);
  });
});

describe("the top-level ancestor", () => {
  const list = [todo(1), todo(2, [todo(21, [todo(211, [todo(2111)])])]), todo(3)];
  it.each([
    [2111, 2],
    [21, 2],
    [3, 3],
    [99, null],
  ])("of %d is %j", (id, root) => {
    expect(topLevelAncestor(list, id)).toBe(root);
  });
});
