import { describe, expect, it } from "vitest";
import { planFlip } from "./flipPlan";
import type { FlipEntry, Point } from "./flipPlan";

const at = (key: number, y: number, parentKey: number | null = null, x = 0): FlipEntry => ({
  key,
  parentKey,
  after: { x, y },
});
const positions = (pairs: [number, number, number?][]) =>
  new Map<number, Point>(pairs.map(([key, y, x = 0]) => [key, { x, y }]));

describe("planFlip", () => {
  it("moves what changed place and leaves the rest", () => {
    // B and A swap; C stays; D moved only by a fraction of a pixel.
    const entries = [at(2, 0), at(1, 46), at(3, 92), at(4, 138.3)];
    expect(
      planFlip(
        entries,
        positions([
          [1, 0],
          [2, 46],
          [3, 92],
          [4, 138],
        ]),
        new Set(),
        false,
      ),
    ).toEqual([
      { key: 2, kind: "move", dx: 0, dy: 46 },
      { key: 1, kind: "move", dx: 0, dy: -46 },
    ]);
  });

  it("children get only the difference to their parent's move", () => {
    // Parent 1 moves down 100 with its child 11; child 12 also shifts 20 px right inside it.
    const entries = [at(1, 100), at(11, 146, 1, 20), at(12, 192, 1, 20)];
    const before = positions([
      [1, 0],
      [11, 46, 20],
      [12, 92, 0],
    ]);
    expect(planFlip(entries, before, new Set(), false)).toEqual([
      { key: 1, kind: "move", dx: 0, dy: -100 },
      { key: 12, kind: "move", dx: -20, dy: 0 },
    ]);
  });

  it("staggers a first draw top first, 28 ms apart up to 280 ms, a new subtree as one", () => {
    const entries = [at(5, 0), ...Array.from({ length: 12 }, (_, i) => at(10 + i, 46 * (i + 1)))];
    const child = at(99, 10, 5);
    const keys = new Set([...entries, child].map((entry) => entry.key));
    const steps = planFlip([child, ...entries].reverse(), new Map(), keys, true);
    expect(steps.map((step) => (step.kind === "fade" ? step.delay : null))).toEqual([
      0, 28, 56, 84, 112, 140, 168, 196, 224, 252, 280, 280, 280,
    ]);
    expect(steps.some((step) => step.key === 99)).toBe(false);
  });

  it("outside stagger mode a new to-do fades in at once and the others close up", () => {
    const entries = [at(1, 0), at(9, 46), at(2, 92)];
    expect(
      planFlip(
        entries,
        positions([
          [1, 0],
          [2, 46],
        ]),
        new Set([9]),
        false,
      ),
    ).toEqual([
      { key: 9, kind: "fade", delay: 0 },
      { key: 2, kind: "move", dx: 0, dy: -46 },
    ]);
  });

  it("a new child of an old parent fades in by itself", () => {
    const entries = [at(1, 0), at(11, 46, 1)];
    expect(planFlip(entries, positions([[1, 0]]), new Set([11]), false)).toEqual([
      { key: 11, kind: "fade", delay: 0 },
    ]);
  });

  it("a dropped to-do starts from where the ghost was", () => {
    const entries = [at(1, 0), at(2, 46)];
    expect(
      planFlip(
        entries,
        positions([
          [1, 46],
          [2, 130, 6],
        ]),
        new Set(),
        false,
      ),
    ).toEqual([
      { key: 1, kind: "move", dx: 0, dy: 46 },
      { key: 2, kind: "move", dx: 6, dy: 84 },
    ]);
  });
});
