import { describe, expect, it } from "vitest";
import { PALETTE } from "../../appearance";
import { NO_COLOR_OFFSET_PX, isNoColorChosen, isSwatchChosen, swatchOffset } from "./colorRingGeometry";

describe("swatchOffset", () => {
  it.each([
    [0, 59, 9], // top
    [3, 109, 59], // right
    [6, 59, 109], // bottom
    [9, 9, 59], // left
    [1, 84, 70 - 25 * Math.sqrt(3) - 11], // clockwise from the top: 30° right of it
    [11, 34, 70 - 25 * Math.sqrt(3) - 11], // 30° left of the top
  ])("slot %d at (%d, %d)", (slot, left, top) => {
    const offset = swatchOffset(slot);
    expect(offset.left).toBeCloseTo(left, 9);
    expect(offset.top).toBeCloseTo(top, 9);
  });

  it("centres the No color button", () => {
    expect(NO_COLOR_OFFSET_PX).toBe(55);
  });
});

describe("what the ring shows as chosen", () => {
  it.each([
    ["a palette colour", PALETTE[0], 0, false],
    ["the last palette colour", PALETTE[11], 11, false],
    ["a palette colour in upper case", PALETTE[0]?.toUpperCase(), -1, false],
    ["another colour", "#123456", -1, false],
    ["not a colour", "url(x)", -1, false],
    ["none", null, -1, true],
    ["absent", undefined, -1, true],
    ["an empty text", "", -1, true],
  ])("%s", (_, value, slot, none) => {
    expect(PALETTE.map((colour) => isSwatchChosen(value, colour)).indexOf(true)).toBe(slot);
    expect(isNoColorChosen(value)).toBe(none);
  });
});
