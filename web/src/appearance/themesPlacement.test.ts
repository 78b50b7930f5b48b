import { describe, expect, it } from "vitest";
import type { Monitor } from "../shell";
import { placeThemesWindow } from "./themesPlacement";

const monitor = (x: number, y: number, width: number, height: number, scaleFactor = 1): Monitor => ({
  name: "m",
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

const main = (x: number, y: number, width = 400, height = 500) => ({
  position: { x, y },
  size: { width, height },
});

describe("placeThemesWindow", () => {
  it.each([
    ["left of the main window, tops aligned", main(1000, 300), monitor(0, 0, 1920, 1080), { x: 568, y: 300 }],
    [
      "on the right when the left side leaves the monitor",
      main(100, 300),
      monitor(0, 0, 1920, 1080),
      { x: 512, y: 300 },
    ],
    [
      "on the right but never past the monitor's right edge",
      main(300, 0, 1500),
      monitor(0, 0, 1920, 1080),
      { x: 1500, y: 0 },
    ],
    ["with its bottom held on the monitor", main(1000, 900), monitor(0, 0, 1920, 1080), { x: 568, y: 480 }],
    ["with its top held on the monitor", main(1000, -40), monitor(0, 0, 1920, 1080), { x: 568, y: 0 }],
    [
      "on a monitor left of the primary",
      main(-1800, 200),
      monitor(-1920, 0, 1920, 1080),
      { x: -1388, y: 200 },
    ],
    [
      "on a monitor above, at its edge",
      main(1000, -1000),
      monitor(0, -1080, 1920, 1080),
      { x: 568, y: -1000 },
    ],
    ["left and unclamped without a monitor", main(10, 900), null, { x: -422, y: 900 }],
    [
      "with a 24 px gap at 200 %",
      main(2000, 300, 800, 1000),
      monitor(0, 0, 3840, 2160, 2),
      { x: 1556, y: 300 },
    ],
    ["with a rounded gap at 125 %", main(1000, 300), monitor(0, 0, 2400, 1350, 1.25), { x: 565, y: 300 }],
    [
      "with a rounded gap at 150 % (18 px)",
      main(1000, 300),
      monitor(0, 0, 2880, 1620, 1.5),
      { x: 562, y: 300 },
    ],
  ])("%s", (_, mainWindow, screen, expected) => {
    expect(placeThemesWindow(mainWindow, { width: 420, height: 600 }, screen)).toEqual(expected);
  });
});
