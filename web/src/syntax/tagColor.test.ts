import { describe, expect, it } from "vitest";
import { tagColor } from "./tagColor";

describe("tagColor", () => {
  it.each([
    ["work", "var(--ws-1)"],
    ["WORK", "var(--ws-1)"],
    ["Work", "var(--ws-1)"],
    ["home", "var(--ws-11)"],
    ["", "var(--ws-0)"],
    ["a", "var(--ws-1)"], // 97 mod 12
  ])("%j → %s", (name, colour) => {
    expect(tagColor(name)).toBe(colour);
  });

  it("wraps at 32 bits unsigned", () => {
    // Long enough that h passes 2^32 many times; computed with BigInt as the reference.
    const name = "averyveryverylongtagname_with-numbers-123";
    let h = 0n;
    for (const ch of name) h = (h * 31n + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
    expect(tagColor(name)).toBe(`var(--ws-${String(h % 12n)})`);
  });

  it("counts a character outside the BMP once, by its first code unit", () => {
    // 𝒜 is U+1D49C, high surrogate 0xD835: h = 0xD835 * 31 + 98.
    expect(tagColor("𝒜b")).toBe(`var(--ws-${String((0xd835 * 31 + 98) % 12)})`);
  });
});
