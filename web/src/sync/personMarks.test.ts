import { describe, expect, it } from "vitest";
import { joinNames, personColor, personInitials } from "./personMarks";

describe("personColor", () => {
  it.each([
    ["", "var(--ws-0)"],
    ["a", "var(--ws-1)"], // 97 mod 12
    ["ab", "var(--ws-9)"], // 97 × 31 + 98 = 3105
    // Its hash is exactly -2^31: the absolute value must not overflow back to a negative number.
    ["polygenelubricants", "var(--ws-8)"],
    // Wraps past 32 bits on the way.
    ["3f2a9c4e-7b1d-4e8a-9c3f-1a2b3c4d5e6f", "var(--ws-4)"],
    // One step per code point, on its first UTF-16 unit (0xd83d for U+1F600).
    ["😀", `var(--ws-${0xd83d % 12})`],
  ])("%j → %s", (id, colour) => expect(personColor(id)).toBe(colour));

  it("gives the same id the same colour and stays within the twelve slots", () => {
    const ids = Array.from({ length: 200 }, (_, i) => `user-${i * 7919}`);
    for (const id of ids) {
      expect(personColor(id)).toBe(personColor(id));
      expect(personColor(id)).toMatch(/^var\(--ws-(\d|1[01])\)$/);
    }
  });
});

describe("personInitials", () => {
  it.each([
    ["  ada   king \t lovelace  ", "AL"],
    ["Ada Lovelace", "AL"],
    ["ada", "A"],
    ["", "?"],
    ["   ", "?"],
    ["émile zola", "ÉZ"],
    // Whole characters: never half of a surrogate pair.
    ["😀 smile", "😀S"],
    ["𝒜lice 𝒵ed", "𝒜𝒵"],
  ])("%j → %j", (name, initials) => expect(personInitials(name)).toBe(initials));
});

describe("joinNames", () => {
  const people = (...names: string[]) => names.map((name) => ({ name }));
  it.each([
    [[], ""],
    [["Ann"], "Ann"],
    [["Ann", "Bo"], "Ann and Bo"],
    [["Ann", "Bo", "Cy"], "Ann, Bo and Cy"],
    [["Ann", "Bo", "Cy", "Di"], "Ann, Bo, Cy and Di"],
  ])("%j → %j", (names, text) => expect(joinNames(people(...names))).toBe(text));
});
