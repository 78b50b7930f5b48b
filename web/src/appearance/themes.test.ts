import { describe, expect, it } from "vitest";
import { findTheme, NEUTRAL_STEPS, PALETTE, THEMES } from "./themes";

const HEX = /^#[0-9a-f]{6}$/;

describe("theme data", () => {
  it("lists the fourteen themes in card order", () => {
    expect(THEMES.map((theme) => theme.id)).toEqual([
      "tasklark",
      "tokyo-night",
      "catppuccin",
      "catppuccin-latte",
      "gruvbox",
      "everforest",
      "nord",
      "kanagawa",
      "rose-pine",
      "matte-black",
      "osaka-jade",
      "ristretto",
      "hackerman",
      "flexoki-light",
    ]);
  });

  it.each(THEMES.map((theme) => [theme.id, theme] as const))("%s has well-formed colours", (_, theme) => {
    expect(theme.neutrals).toHaveLength(NEUTRAL_STEPS.length);
    expect(theme.palette).toHaveLength(12);
    for (const colour of [...theme.neutrals, ...theme.palette, theme.accent]) expect(colour).toMatch(HEX);
  });

  it("has the stored palette as the first theme's palette", () => {
    expect(PALETTE).toHaveLength(12);
    expect(THEMES[0]?.palette).toEqual(PALETTE);
  });

  it("marks exactly the three light themes as not dark", () => {
    expect(THEMES.filter((theme) => !theme.dark).map((theme) => theme.id)).toEqual([
      "catppuccin-latte",
      "rose-pine",
      "flexoki-light",
    ]);
  });

  it("gives only Hackerman its own font", () => {
    expect(THEMES.filter((theme) => theme.font).map((theme) => theme.id)).toEqual(["hackerman"]);
    expect(findTheme("hackerman").font).toBe('"Cascadia Code", "Cascadia Mono", Consolas, monospace');
  });

  it("keeps names and ids unique", () => {
    expect(new Set(THEMES.map((theme) => theme.id)).size).toBe(THEMES.length);
    expect(new Set(THEMES.map((theme) => theme.name)).size).toBe(THEMES.length);
  });
});

describe("findTheme", () => {
  it.each([
    ["nord", "nord"],
    ["nope", "tasklark"],
    ["", "tasklark"],
    [null, "tasklark"],
    [undefined, "tasklark"],
    ["NORD", "tasklark"],
    ["toString", "tasklark"],
    ["__proto__", "tasklark"],
  ])("%j gives %s", (id, expected) => {
    expect(findTheme(id).id).toBe(expected);
  });
});
