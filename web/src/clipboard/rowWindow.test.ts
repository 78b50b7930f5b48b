import { describe, expect, it } from "vitest";
import { rowWindow } from "./rowWindow";

const uniform = () => 10;

describe("rowWindow", () => {
  it.each([
    // count, top, view, overscan → start, end, before, after
    ["all rows when they fit", 5, 0, 100, 0, { start: 0, end: 5, before: 0, after: 0 }],
    ["the top of a long list", 1000, 0, 50, 20, { start: 0, end: 7, before: 0, after: 9930 }],
    [
      "the middle, overscan on both sides",
      1000,
      500,
      50,
      20,
      { start: 48, end: 57, before: 480, after: 9430 },
    ],
    ["the end", 1000, 9950, 50, 20, { start: 993, end: 1000, before: 9930, after: 0 }],
    [
      "scrolled past the end (a shrinking list)",
      10,
      500,
      50,
      0,
      { start: 10, end: 10, before: 100, after: 0 },
    ],
    ["nothing to draw", 0, 0, 50, 20, { start: 0, end: 0, before: 0, after: 0 }],
  ])("%s", (_name, count, top, view, overscan, expected) => {
    expect(rowWindow(count, uniform, top, view, overscan)).toEqual(expected);
  });

  it("a row partly in reach is drawn; the drawn rows and the space cover the whole height", () => {
    const heights = [10, 40, 10, 10, 60, 10, 10];
    const heightOf = (index: number) => heights[index] ?? 0;
    const total = heights.reduce((sum, h) => sum + h, 0);
    for (let top = 0; top < total; top += 5) {
      const win = rowWindow(heights.length, heightOf, top, 20, 0);
      const drawn = heights.slice(win.start, win.end).reduce((sum, h) => sum + h, 0);
      expect(win.before + drawn + win.after).toBe(total);
      // The view [top, top + 20) lies inside the drawn rows.
      expect(win.before).toBeLessThanOrEqual(top);
      expect(win.before + drawn).toBeGreaterThanOrEqual(Math.min(top + 20, total));
    }
  });
});
