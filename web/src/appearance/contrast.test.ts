import { describe, expect, it } from "vitest";
import {
  BLACK,
  WHITE,
  contrastRatio,
  gradientColours,
  paint,
  parseColour,
  requiredRatio,
  toHex,
  worstContrast,
} from "./contrast";

describe("contrast", () => {
  it.each([
    ["rgb(113, 113, 122)", "#71717a"],
    ["rgba(255, 0, 0, 0.5)", "#ff0000"],
    ["rgb(255 0 0 / 50%)", "#ff0000"],
    ["color(srgb 1 0.5 0 / 0.15)", "#ff8000"],
    ["oklab(1 0 0 / 0.06)", "#ffffff"],
    ["oklab(0.627955 0.224863 0.125846)", "#ff0000"],
    ["oklch(0.627955 0.257683 29.2339)", "#ff0000"],
    ["#0c0c0f", "#0c0c0f"],
  ])("reads %s as the engines compute it", (css, hex) => {
    expect(toHex(parseColour(css))).toBe(hex);
  });

  it("reads alpha and refuses forms it does not know", () => {
    expect(parseColour("rgba(0, 0, 0, 0.25)").a).toBe(0.25);
    expect(parseColour("color(srgb 1 1 1 / 0.15)").a).toBeCloseTo(0.15);
    expect(parseColour("transparent").a).toBe(0);
    expect(() => parseColour("lab(50 20 20)")).toThrow(/does not read/);
  });

  it("gives the ratios of the guidelines", () => {
    expect(contrastRatio(BLACK, WHITE)).toBeCloseTo(21, 5);
    expect(contrastRatio(parseColour("#767676"), WHITE)).toBeCloseTo(4.54, 2);
    expect(contrastRatio(parseColour("#777777"), WHITE)).toBeLessThan(4.5);
  });

  it("asks 3:1 of large text only: 24 px, or 18.66 px bold", () => {
    expect(requiredRatio(24, 400)).toBe(3);
    expect(requiredRatio(23.9, 400)).toBe(4.5);
    expect(requiredRatio(18.66, 700)).toBe(3);
    expect(requiredRatio(18.66, 600)).toBe(4.5);
    expect(requiredRatio(14, 700)).toBe(4.5);
  });

  it("flattens an opacity group onto its backdrop, as the engines paint it", () => {
    const group = { id: 1, opacity: 0.5 };
    // A white card at 50 % over black, and the black text inside it: both halved together.
    const card = { colour: WHITE, groups: [group] };
    const text = { colour: BLACK, groups: [group] };
    expect(toHex(paint([{ colour: BLACK, groups: [] }, card], BLACK))).toBe("#808080");
    expect(toHex(paint([{ colour: BLACK, groups: [] }, card, text], BLACK))).toBe("#000000");
  });

  it("judges a see-through background on black and on white", () => {
    const panel = { colours: [parseColour("rgba(24, 24, 27, 0.5)")], groups: [] };
    const text = { colour: parseColour("#a1a1aa"), groups: [] };
    const worst = worstContrast(text, [panel]);
    expect(worst.ratio).toBeLessThan(contrastRatio(parseColour("#a1a1aa"), parseColour("#18181b")));
    expect(toHex(worst.background)).not.toBe("#0c0c0c");
  });

  it("gives 1 where a gradient passes through the text's own lightness", () => {
    const gradient = {
      colours: gradientColours("linear-gradient(rgb(0, 0, 0), rgb(255, 255, 255))").map(parseColour),
      groups: [],
    };
    expect(worstContrast({ colour: parseColour("#777777"), groups: [] }, [gradient]).ratio).toBe(1);
    expect(
      gradientColours(
        "radial-gradient(120% 45% at 50% -8%, color(srgb 0.1 0.8 0.7 / 0.09), rgba(0, 0, 0, 0) 70%)",
      ),
    ).toEqual(["color(srgb 0.1 0.8 0.7 / 0.09)", "rgba(0, 0, 0, 0)"]);
  });
});
