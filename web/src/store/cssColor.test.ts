import { describe, expect, it } from "vitest";
import { COLOURS, NOT_COLOURS } from "./cssColor.cases";
import { isCssColor } from "./cssColor";

describe("isCssColor", () => {
  it.each(COLOURS)("keeps %s", (value) => expect(isCssColor(value)).toBe(true));
  it.each(NOT_COLOURS)("refuses %j", (value) => expect(isCssColor(value)).toBe(false));
});
