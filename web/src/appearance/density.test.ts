import { describe, expect, it } from "vitest";
import { applyDensity, parseDensity, readDensity, type DensityLevel } from "./density";
import { createMemoryStorage } from "../store/storage";
import { createTestRoot } from "./testRoot";

describe("parseDensity", () => {
  it.each([
    [null, 0],
    ["0", 0],
    ["3", 3],
    ["4", 4],
    ["compact", 4],
    ["2.5", 3],
    ["2.49", 2],
    ["0.5", 1],
    ["7", 4],
    ["-1", 0],
    ["x", 0],
    ["", 0],
    ["  ", 0],
    [" 2 ", 2],
    ["Infinity", 0],
    ["NaN", 0],
    ["Compact", 0],
  ] as const)("%j → %d", (text, level) => expect(parseDensity(text)).toBe(level));

  it("reads the stored key", () => {
    expect(readDensity(createMemoryStorage([["density", "compact"]]))).toBe(4);
    expect(readDensity(createMemoryStorage())).toBe(0);
  });
});

describe("applyDensity", () => {
  it.each([
    [0, "0", false],
    [1, "0.25", true],
    [2, "0.5", true],
    [3, "0.75", true],
    [4, "1", true],
  ] as const)("level %d writes %s", (level: DensityLevel, value, marked) => {
    const root = createTestRoot();
    root.attributes.set("data-density", "");
    applyDensity(level, root.element);
    expect(root.props.get("--density")).toBe(value);
    expect(root.attributes.has("data-density")).toBe(marked);
    expect(root.events).toEqual(["densitychange"]);
  });
});
