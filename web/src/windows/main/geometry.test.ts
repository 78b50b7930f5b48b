import { describe, expect, it } from "vitest";
import type { Monitor } from "../../shell";
import {
  clampAnchor,
  collapsedX,
  defaultPlace,
  expandedX,
  isOnSomeMonitor,
  titleBarAnchor,
} from "./geometry";

const monitor = (x: number, y: number, width: number, height: number, scaleFactor = 1): Monitor => ({
  name: null,
  position: { x, y },
  size: { width, height },
  scaleFactor,
});
const FULL_HD = monitor(0, 0, 1920, 1080);
const rect = (x: number, y: number, width = 400, height = 500) => ({ x, y, width, height });

describe("the saved place", () => {
  it.each([
    ["inside the monitor", rect(100, 100), [FULL_HD], true],
    ["overlapping only partly, past the right edge", rect(1800, 900), [FULL_HD], true],
    ["overlapping only partly, above the top", rect(100, -450), [FULL_HD], true],
    ["overlapping only the last 5 physical pixels of the right edge", rect(1915, 100), [FULL_HD], false],
    ["starting 6 px before the right edge", rect(1914, 100), [FULL_HD], true],
    ["touching the left edge from outside", rect(-400, 100), [FULL_HD], false],
    [
      "on a monitor left of the primary (negative origin)",
      rect(-1500, 200),
      [FULL_HD, monitor(-1920, 0, 1920, 1080)],
      true,
    ],
    [
      "above the primary on a negative origin",
      rect(10, -900),
      [monitor(0, -1080, 1920, 1080), FULL_HD],
      true,
    ],
    ["between two monitors, on neither", rect(2500, 100), [FULL_HD, monitor(3000, 0, 1920, 1080)], false],
    // 2880 physical px at 1.5 are 1920 logical; the 5 px trim is 3.33 logical px.
    ["on a 1.5 monitor, inside in logical pixels", rect(1500, 100), [monitor(0, 0, 2880, 1620, 1.5)], true],
    ["on a 1.5 monitor, past its logical width", rect(1918, 100), [monitor(0, 0, 2880, 1620, 1.5)], false],
    ["on a 2.0 monitor, beyond its logical height", rect(100, 1081), [monitor(0, 0, 3840, 2160, 2)], false],
    [
      "on a 2.0 monitor at a physical origin of 3840",
      rect(1925, 50),
      [FULL_HD, monitor(3840, 0, 3840, 2160, 2)],
      true,
    ],
    ["with no monitors", rect(100, 100), [], false],
  ])("%s", (_, saved, monitors, usable) => {
    expect(isOnSomeMonitor(saved, monitors)).toBe(usable);
  });
});

describe("the default place", () => {
  it.each([
    [FULL_HD, { x: 1500, y: 540 }],
    [monitor(0, 0, 2880, 1620, 1.5), { x: 1500, y: 540 }],
    [monitor(0, 0, 3840, 2160, 2), { x: 1500, y: 540 }],
    // The monitor's own position is not added.
    [monitor(-1920, 300, 2560, 1440), { x: 2140, y: 900 }],
  ])("of %j", (primary, place) => {
    expect(defaultPlace(primary)).toEqual(place);
  });
});

describe("collapse and expand", () => {
  it.each([
    [0.1, 1000, "keeps the left edge"],
    [0.2, 1000 + 0.2 * 338, "takes the middle rule at 0.2"],
    [0.5, 1169, "keeps the middle point"],
    [0.8, 1000 + 0.8 * 338, "takes the middle rule at 0.8"],
    [0.9, 1338, "keeps the right edge"],
    [1, 1338, "keeps the right edge from the menus"],
  ])("at anchor %d the pill lands at %d (%s)", (anchor, x) => {
    expect(collapsedX(1000, 400, anchor)).toBeCloseTo(x, 9);
  });

  it.each([-0.3, -0.1, 0, 0.1, 0.19, 0.2, 0.35, 0.5, 0.65, 0.8, 0.81, 0.9, 1, 1.2, 1.4])(
    "a round trip at anchor %d brings the window back",
    (relativeX) => {
      for (const width of [400, 250, 900]) {
        const anchor = clampAnchor(relativeX);
        const pill = collapsedX(1000, width, anchor);
        expect(pill).toBeGreaterThanOrEqual(1000);
        expect(pill + 62).toBeLessThanOrEqual(1000 + width + 1e-9);
        expect(expandedX(pill, width, anchor)).toBeCloseTo(1000, 9);
      }
    },
  );

  it.each([
    [-0.3, 0],
    [1.4, 1],
    [0.5, 0.5],
    [Number.NaN, 1],
  ])("clamps the anchor %d to %d", (given, anchor) => {
    expect(clampAnchor(given)).toBe(anchor);
  });

  it.each([
    [110, 100, 200, 0.05],
    [200, 100, 200, 0.5],
    [280, 100, 200, 0.9],
    [50, 0, 0, 0.5],
  ])("a double-click at %d on a bar at %d of width %d anchors at %d", (pointer, left, width, anchor) => {
    expect(titleBarAnchor(pointer, left, width)).toBeCloseTo(anchor, 9);
  });
});
