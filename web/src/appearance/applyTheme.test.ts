import { describe, expect, it } from "vitest";
import { applyTheme, hexToTriple, storedThemeId, themeProperties } from "./applyTheme";
import { createMemoryStorage } from "../store/storage";
import { applyFontPlatform, fontStackFor } from "./fontStacks";
import { findTheme } from "./themes";
import { createTestRoot } from "./testRoot";

describe("hexToTriple", () => {
  it.each([
    ["#0c0c0f", "12 12 15"],
    ["#fafafa", "250 250 250"],
    ["#000000", "0 0 0"],
    ["#ffffff", "255 255 255"],
    ["#100f0f", "16 15 15"],
  ])("%s → %s", (hex, triple) => expect(hexToTriple(hex)).toBe(triple));
});

describe("applyTheme", () => {
  it("writes 27 properties and the theme attribute", () => {
    const root = createTestRoot();
    applyTheme(findTheme("tasklark"), root.element);
    expect(root.props.size).toBe(26); // the font is removed, not written
    expect(themeProperties(findTheme("tasklark"))).toHaveLength(27);
    expect(root.attributes.get("data-theme")).toBe("tasklark");
  });

  it.each([
    [
      "tasklark",
      {
        "--zinc-50": "250 250 250",
        "--zinc-950": "12 12 15",
        "--fg": "255 255 255",
        "--shadow-alpha": "0.7",
        "--accent-default": "#2dd4bf",
        "--ws-0": "#f87171",
        "--ws-11": "#f472b6",
      },
    ],
    ["nord", { "--zinc-800": "59 66 82", "--accent-default": "#89c2d2", "--ws-7": "#89c2d2" }],
    // A light theme: dark text at step 50, the lightest-but-one colour at step 950.
    [
      "flexoki-light",
      {
        "--zinc-50": "16 15 15",
        "--zinc-900": "255 252 240",
        "--zinc-950": "242 240 229",
        "--fg": "0 0 0",
        "--shadow-alpha": "0.16",
        "--accent-default": "#0c4e95",
      },
    ],
  ] as const)("%s writes its tokens", (id, expected) => {
    const root = createTestRoot();
    applyTheme(findTheme(id), root.element);
    for (const [name, value] of Object.entries(expected)) expect(root.props.get(name), name).toBe(value);
  });

  it("sets the theme's font and removes it again for a theme without one", () => {
    const root = createTestRoot();
    applyTheme(findTheme("hackerman"), root.element);
    expect(root.props.get("--font-sans")).toBe('"Cascadia Code", "Cascadia Mono", Consolas, monospace');
    applyTheme(findTheme("nord"), root.element);
    expect(root.props.has("--font-sans")).toBe(false);
    expect(root.attributes.get("data-theme")).toBe("nord");
  });

  it("writes only a theme font's generic family where the named faces are absent", () => {
    const root = createTestRoot();
    applyFontPlatform(root.element, "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15");
    applyTheme(findTheme("hackerman"), root.element);
    expect(root.props.get("--font-sans")).toBe('"DejaVu Sans Mono", monospace');
    applyFontPlatform(root.element, "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120");
    applyTheme(findTheme("hackerman"), root.element);
    expect(root.props.get("--font-sans")).toBe('"Cascadia Code", "Cascadia Mono", Consolas, monospace');
  });

  it.each([
    ['"Ink Free", "Segoe Print", cursive', "sans-serif"],
    ['system-ui, "Segoe UI", Sans-Serif', "sans-serif"],
    ["serif, monospace", '"DejaVu Sans Mono", monospace'],
    ['"Comic Sans MS", fantasy', "sans-serif"],
    ['"Georgia", serif', "serif"],
    // No generic family to fall back on: the list stays as it is.
    ['"Cascadia Code", Consolas', '"Cascadia Code", Consolas'],
  ])("reduces %s to %s", (stack, reduced) => {
    expect(fontStackFor(stack, true)).toBe(reduced);
    expect(fontStackFor(stack, false)).toBe(stack);
  });

  it("asks the text fields to measure again only when the font changes", () => {
    const root = createTestRoot();
    applyTheme(findTheme("nord"), root.element);
    applyTheme(findTheme("gruvbox"), root.element);
    expect(root.events).toEqual([]);
    applyTheme(findTheme("hackerman"), root.element);
    applyTheme(findTheme("hackerman"), root.element);
    expect(root.events).toEqual(["densitychange"]);
    applyTheme(findTheme("tasklark"), root.element);
    expect(root.events).toEqual(["densitychange", "densitychange"]);
  });
});

describe("storedThemeId", () => {
  it.each([
    [null, "tasklark"],
    ["nope", "tasklark"],
    ["rose-pine", "rose-pine"],
  ])("stored %j gives %s", (stored, expected) => {
    const storage = createMemoryStorage(stored === null ? [] : [["theme", stored]]);
    expect(storedThemeId(storage)).toBe(expected);
  });

  it("falls back to the first theme when storage cannot be read", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {},
      removeItem: () => {},
    };
    expect(storedThemeId(broken)).toBe("tasklark");
  });
});
