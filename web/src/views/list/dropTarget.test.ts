import { describe, expect, it } from "vitest";
import { WIRE_CAPS } from "../../sync/wireCaps";
import { autoScrollDirection, computeDropTarget } from "./dropTarget";
import type { DropCandidate } from "./dropTarget";

// Cards 40 px high, 6 px apart, root cards at x 8, each level 20 px further in:
// A [A1, A2], B (its sub-to-dos not drawn), C.
const rows: [number, number, number | null][] = [
  [1, 0, null],
  [11, 1, 1],
  [12, 1, 1],
  [2, 0, null],
  [3, 0, null],
];
const cards: DropCandidate[] = rows.map(([id, depth, parentId], i) => {
  const top = 8 + i * 46;
  return { id, depth, parentId, top, bottom: top + 40, middle: top + 20, left: 8 + depth * 20 };
});
const list = { left: 0, right: 400, top: 0 };
const base = 8;
// Pointer heights: just below B's middle (between B and C), between A1 and A2, between A2 and B.
const belowB = 170;
const betweenA1A2 = 100;
const betweenA2B = 145;

describe("computeDropTarget", () => {
  it.each<
    [
      string,
      number,
      number,
      { parentId: number | null; index: number; dropParentId?: number | null; left: number; top?: number },
    ]
  >([
    [
      "10 px right of the root edge below B nests under B",
      base + 10,
      belowB,
      { parentId: 2, index: 0, dropParentId: 2, left: 28, top: 189 },
    ],
    [
      "just under 10 px lands right after B",
      base + 9.9,
      belowB,
      { parentId: null, index: 2, dropParentId: null, left: 8, top: 189 },
    ],
    [
      "a collapsed to-do takes the drop as its first, hidden, child",
      base + 50,
      belowB,
      { parentId: 2, index: 0, left: 28 },
    ],
    [
      "far left is held at the level of the to-do below",
      -300,
      betweenA1A2,
      { parentId: 1, index: 1, dropParentId: null, left: 28 },
    ],
    [
      "far right is held one level below the to-do above",
      base + 300,
      betweenA1A2,
      { parentId: 11, index: 0, dropParentId: 11, left: 48 },
    ],
    [
      "above the first to-do only root index 0",
      base + 300,
      10,
      { parentId: null, index: 0, dropParentId: null, left: 8, top: 5 },
    ],
    [
      "below the last to-do the line sits under it",
      base,
      500,
      { parentId: null, index: 3, left: 8, top: 235 },
    ],
    [
      "half step below level 2 stays a sibling of A2",
      base + 29.9,
      betweenA2B,
      { parentId: 1, index: 2, left: 28 },
    ],
    [
      "half step reaches level 2 under A2",
      base + 30,
      betweenA2B,
      { parentId: 12, index: 0, dropParentId: 12, left: 48 },
    ],
    [
      "level 0 after a subtree walks back to its root",
      base + 9.9,
      betweenA2B,
      { parentId: null, index: 1, left: 8 },
    ],
  ])("%s", (_name, x, y, expected) => {
    const place = computeDropTarget(cards, x, y, list);
    const { left, top, ...target } = expected;
    expect(place).toMatchObject(target);
    expect(place?.indicator.left).toBe(left);
    expect(place?.indicator.width).toBe(400 - 8 - left);
    if (top !== undefined) expect(place?.indicator.top).toBe(top);
  });

  it("the only to-do of a list goes back to root index 0 with the line at the list's top", () => {
    expect(computeDropTarget([], 200, 300, { left: 10, right: 300, top: 40 })).toEqual({
      parentId: null,
      index: 0,
      dropParentId: null,
      indicator: { left: 18, top: 46, width: 274 },
    });
  });

  it("the line is never wider than the list allows", () => {
    expect(computeDropTarget(cards, 1000, belowB, { ...list, right: 20 })?.indicator.width).toBe(0);
  });
});

describe("computeDropTarget at the depth cap", () => {
  const CAP = WIRE_CAPS.depth;
  // A chain down to the cap's last level, then a to-do at the root: cards 40 px high, 6 px apart.
  const chain: DropCandidate[] = Array.from({ length: CAP + 1 }, (_, i) => {
    const depth = i < CAP ? i : 0;
    const top = 8 + i * 46;
    return {
      id: i + 1,
      depth,
      parentId: depth === 0 ? null : i,
      top,
      bottom: top + 40,
      middle: top + 20,
      left: 8 + depth * 20,
    };
  });
  const belowLast = 8 + (CAP - 1) * 46 + 41;
  const farRight = 8 + CAP * 20 + 100;

  it.each([
    ["a leaf goes no deeper than the cap's last level", 1, { parentId: CAP - 1, index: 1 }],
    ["a to-do with one sub-to-do stops a level above it", 2, { parentId: CAP - 2, index: 1 }],
    ["a subtree as deep as the cap goes to the root", CAP, { parentId: null, index: 1 }],
  ])("%s", (_name, levels, target) => {
    expect(computeDropTarget(chain, farRight, belowLast, list, levels)).toMatchObject({
      ...target,
      dropParentId: null,
    });
  });

  it("takes no drop above a to-do at the cap for a subtree that cannot sit beside it", () => {
    const aboveLast = 8 + (CAP - 1) * 46 - 3;
    expect(computeDropTarget(chain, farRight, aboveLast, list, 2)).toBeNull();
    expect(computeDropTarget(chain, farRight, aboveLast, list, 1)).toMatchObject({
      parentId: CAP - 1,
      index: 0,
    });
  });
});

describe("autoScrollDirection", () => {
  it.each([
    [35, -1],
    [36, 0],
    [250, 0],
    [464, 0],
    [465, 1],
    [600, 1],
  ])("pointer at %d scrolls %d", (y, direction) => {
    expect(autoScrollDirection(y, { top: 0, bottom: 500 })).toBe(direction);
  });
});
