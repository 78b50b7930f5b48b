import { describe, expect, it } from "vitest";
import { createMemoryStorage } from "../store/storage";
import { shownTheme } from "./storedAppearance";

describe("shownTheme", () => {
  it.each([
    ["main", { themePreview: "nord", theme: "gruvbox" }, "nord"],
    ["quickadd", { theme: "gruvbox" }, "gruvbox"],
    ["shortcuts", { themePreview: "nope", theme: "gruvbox" }, "tasklark"],
    // The themes window shows what is kept, never what is previewed.
    ["themes", { themePreview: "nord", theme: "gruvbox" }, "gruvbox"],
    ["themes", { themePreview: "nord" }, "tasklark"],
    ["main", {}, "tasklark"],
  ])("%s with %j shows %s", (label, stored, expected) => {
    expect(shownTheme(label, createMemoryStorage(Object.entries(stored))).id).toBe(expected);
  });
});
