import { describe, expect, it } from "vitest";
import { isNewerMinor, minorVersion } from "./minorVersion";

describe("minorVersion", () => {
  it.each([
    ["0.80.0", 80],
    ["0.83", 83],
    ["1.2.3", 2],
    ["0.007", 7],
    ["0.8a.1", 8],
    ["v0.84.0", 84],
    ["1", 0],
    ["", 0],
    ["0.x", null],
    ["0.", null],
    ["0. 8", null],
    ["0.-1", null],
    ["0.+1", null],
  ] as const)("%j → %j", (version, minor) => {
    expect(minorVersion(version)).toBe(minor);
  });
});

describe("isNewerMinor", () => {
  it.each([
    ["0.81", "0.80.0", true],
    ["0.80", "0.80.0", false],
    ["0.79", "0.80.0", false],
    // Numbers, not texts: 10 is newer than 9.
    ["0.10", "0.9.0", true],
    ["0.1", "1", true],
    ["0.0", "1", false],
    ["0.83", "0.x", false],
    ["0.x", "0.1", false],
    ["0.x", "0.y", false],
  ] as const)("%j newer than %j: %j", (version, since, newer) => {
    expect(isNewerMinor(version, since)).toBe(newer);
  });
});
