import { describe, expect, it } from "vitest";
import { scrollToKeepInView } from "./keepInView";

describe("scrollToKeepInView", () => {
  it.each([
    ["already in view", { tabLeft: 100, tabRight: 160, scrollLeft: 0, visibleWidth: 300 }, null],
    [
      "exactly 24 px from the start",
      { tabLeft: 124, tabRight: 180, scrollLeft: 100, visibleWidth: 300 },
      null,
    ],
    ["too close to the start", { tabLeft: 110, tabRight: 170, scrollLeft: 100, visibleWidth: 300 }, 86],
    ["left of the view", { tabLeft: 0, tabRight: 60, scrollLeft: 200, visibleWidth: 300 }, -24],
    ["exactly 24 px from the end", { tabLeft: 200, tabRight: 276, scrollLeft: 0, visibleWidth: 300 }, null],
    ["too close to the end", { tabLeft: 200, tabRight: 290, scrollLeft: 0, visibleWidth: 300 }, 14],
    ["far right", { tabLeft: 900, tabRight: 980, scrollLeft: 0, visibleWidth: 300 }, 704],
    // A tab wider than the view keeps its start in sight.
    ["wider than the view", { tabLeft: 500, tabRight: 900, scrollLeft: 0, visibleWidth: 300 }, 624],
  ])("%s", (_, view, expected) => {
    expect(scrollToKeepInView(view)).toBe(expected);
  });
});
