import { describe, expect, it } from "vitest";
import { planStart, type StartInputs } from "./startPlan";

const base: StartInputs = { record: null, pinned: true, collapsed: false, changelogFlag: "" };

describe("the start decision", () => {
  it.each([
    [
      "first start",
      base,
      { startCollapsed: false, whatsNewSince: null, savedRect: null, expandedSize: null },
    ],
    ["stored collapsed", { ...base, collapsed: true }, { startCollapsed: true, whatsNewSince: null }],
    [
      "collapsed, but What's new is due",
      { ...base, collapsed: true, changelogFlag: "0.82.0" },
      { startCollapsed: false, whatsNewSince: "0.82.0" },
    ],
    ["pinned off", { ...base, pinned: false }, { pinned: false }],
    [
      "a record without a size takes 400 × 500 for the place test",
      { ...base, record: { x: 10, y: 20 } },
      { savedRect: { x: 10, y: 20, width: 400, height: 500 }, expandedSize: null },
    ],
    [
      "a record with only x is no saved place",
      { ...base, record: { x: 10, width: 300, height: 200 } },
      { savedRect: null, expandedSize: { width: 300, height: 200 } },
    ],
    [
      "a zero width names no size",
      { ...base, record: { x: 1, y: 2, width: 0, height: 300 } },
      { expandedSize: null },
    ],
    [
      "collapsed: the size at the last collapse wins",
      {
        ...base,
        collapsed: true,
        record: {
          x: 1,
          y: 2,
          width: 300,
          height: 350,
          originalWidth: 450,
          originalHeight: 600,
          collapseRelativeX: 0.5,
        },
      },
      { expandedSize: { width: 450, height: 600 }, collapseAnchor: 0.5 },
    ],
    [
      "collapsed with only a width: the height defaults",
      { ...base, collapsed: true, record: { width: 320 } },
      { expandedSize: { width: 320, height: 500 }, collapseAnchor: null },
    ],
    [
      "a stored anchor out of range is clamped",
      { ...base, collapsed: true, record: { collapseRelativeX: 7 } },
      { collapseAnchor: 1 },
    ],
    [
      "expanded: the collapse fields are not read",
      { ...base, record: { width: 300, height: 350, originalWidth: 450, collapseRelativeX: 0.1 } },
      { expandedSize: { width: 300, height: 350 }, collapseAnchor: null },
    ],
  ])("%s", (_, inputs, expected) => {
    expect(planStart(inputs)).toMatchObject(expected);
  });
});
