import { describe, expect, it } from "vitest";
import { formatShortcut } from "./formatShortcut";

describe("formatShortcut", () => {
  it.each([
    ["Super+Shift+Q", ["Super", "Shift", "Q"]],
    ["Control+Alt+K", ["Ctrl", "Alt", "K"]],
    ["Control+Alt+Shift+Super+F12", ["Ctrl", "Alt", "Shift", "Super", "F12"]],
    ["Alt+Space", ["Alt", "Space"]],
    // Only whole parts are renamed.
    ["Superb+Controls", ["Superb", "Controls"]],
    ["F1", ["F1"]],
  ])("%s", (accelerator, parts) => {
    expect(formatShortcut(accelerator)).toEqual(parts);
  });
});
