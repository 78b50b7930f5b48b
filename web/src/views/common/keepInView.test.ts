import { describe, expect, it } from "vitest";
import { scrollToKeepInView } from "./keepInView";

describe("scrollToKeepInView", () => {
  const tab = { before: 24, after: 24 };
  it.each([
    ["already in view", { start: 100, end: 160, scroll: 0, visible: 300 }, tab, null],
    ["exactly 24 px from the start", { start: 124, end: 180, scroll: 100, visible: 300 }, tab, null],
    ["too close to the start", { start: 110, end: 170, scroll: 100, visible: 300 }, tab, 86],
    ["before the view", { start: 0, end: 60, scroll: 200, visible: 300 }, tab, -24],
    ["exactly 24 px from the end", { start: 200, end: 276, scroll: 0, visible: 300 }, tab, null],
    ["too close to the end", { start: 200, end: 290, scroll: 0, visible: 300 }, tab, 14],
    ["far after", { start: 900, end: 980, scroll: 0, visible: 300 }, tab, 704],
    // A child longer than the view keeps its start in sight.
    ["longer than the view", { start: 500, end: 900, scroll: 0, visible: 300 }, tab, 476],
    // Different margins at the two ends: a fade above, a fade and a handle below.
    [
      "under the end's margin",
      { start: 392, end: 430, scroll: 0, visible: 429 },
      { before: 18, after: 26 },
      27,
    ],
    [
      "under the start's margin",
      { start: 260, end: 298, scroll: 250, visible: 429 },
      { before: 18, after: 26 },
      242,
    ],
  ])("%s", (_, view, margins, expected) => {
    expect(scrollToKeepInView(view, margins)).toBe(expected);
  });
});
