import { describe, expect, it } from "vitest";
import { todo } from "../../store/testSupport";
import { FIRST_NEW_CARDS, MANY_NEW_BLOCKS, blocksToDraw, cardsOf, pendingHeight } from "./blocksInSlices";

const ids = (from: number, count: number) => Array.from({ length: count }, (_, i) => todo(from + i));
const base = ids(1, 10);
const grown = (by: number) => [...base, ...ids(1000, by)];

describe("blocksToDraw", () => {
  it.each([
    ["a first draw of up to the limit", null, ids(1, MANY_NEW_BLOCKS), MANY_NEW_BLOCKS],
    ["a first draw one block past the limit", null, ids(1, MANY_NEW_BLOCKS + 1), FIRST_NEW_CARDS],
    ["a long first draw", null, ids(1, 5000), FIRST_NEW_CARDS],
    ["a growth of up to the limit", { list: base, shown: 10 }, grown(MANY_NEW_BLOCKS), 10 + MANY_NEW_BLOCKS],
    ["one block past the limit", { list: base, shown: 10 }, grown(MANY_NEW_BLOCKS + 1), 10 + FIRST_NEW_CARDS],
    ["past the limit, but not at the end", { list: base, shown: 10 }, [...ids(1000, 300), ...base], 310],
    ["a growth past the limit from empty", { list: [], shown: 0 }, ids(1, 6000), FIRST_NEW_CARDS],
    ["a slice under way stays", { list: grown(500), shown: 70 }, grown(500), 70],
    ["a slice under way, a drawn block gone", { list: grown(500), shown: 70 }, grown(500).slice(1), 509],
    ["a slice under way, the growth undone", { list: grown(500), shown: 70 }, base, 10],
    ["the last slice drawn, then a small change", { list: grown(500), shown: 510 }, grown(501), 511],
    ["a long list in place of the drawn one", { list: base, shown: 10 }, ids(5000, 6000), FIRST_NEW_CARDS],
    [
      "a long list in place of one still in slices",
      { list: grown(500), shown: 70 },
      ids(5000, 600),
      FIRST_NEW_CARDS,
    ],
    [
      "a list of up to the limit in place of the drawn one",
      { list: base, shown: 10 },
      ids(5000, MANY_NEW_BLOCKS),
      MANY_NEW_BLOCKS,
    ],
    ["a long list that keeps one drawn block", { list: base, shown: 10 }, [...ids(5000, 600), todo(3)], 601],
  ] as const)("%s", (_name, last, now, expected) => {
    expect(blocksToDraw(last, now)).toBe(expected);
  });

  // A first slice of a screenful of cards, however they nest: blocks of five cards, or folded to one.
  it.each([
    ["blocks of five cards", new Set<number>(), FIRST_NEW_CARDS / 5],
    ["the same blocks folded", new Set(Array.from({ length: 1000 }, (_, i) => i * 10)), FIRST_NEW_CARDS],
  ])("a long first draw of %s", (_name, collapsed, expected) => {
    const blocks = Array.from({ length: 1000 }, (_, i) =>
      todo(i * 10, {
        subtodos: [todo(i * 10 + 1, { subtodos: [todo(i * 10 + 2)] }), todo(i * 10 + 3), todo(i * 10 + 4)],
      }),
    );
    expect(blocksToDraw(null, blocks, (block) => cardsOf(block, collapsed))).toBe(expected);
  });

  it("an edited drawn block keeps its id: slicing goes on", () => {
    const list = grown(500);
    const edited = list.map((t, i) => (i === 3 ? { ...t, text: "typed" } : t));
    expect(blocksToDraw({ list, shown: 70 }, edited)).toBe(70);
  });
});

describe("pendingHeight", () => {
  it("counts every to-do of the blocks, nested ones too", () => {
    expect(pendingHeight([todo(1, { subtodos: [todo(2, { subtodos: [todo(3)] })] }), todo(4)], 48)).toBe(192);
    expect(pendingHeight([], 48)).toBe(0);
  });
});
