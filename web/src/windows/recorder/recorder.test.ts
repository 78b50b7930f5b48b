import { describe, expect, it, vi } from "vitest";
import {
  INITIAL_RECORDER_STATE,
  NEEDS_MODIFIER_ERROR,
  keyLabel,
  recorderHint,
  recorderKeyDown,
  recorderKeyUp,
  shownCaps,
  takenMessage,
  type RecorderKey,
  type RecorderState,
} from "./recorderKeys";
import { restoreAfterClose } from "./restoreAfterClose";

describe("keyLabel", () => {
  it.each([
    ["KeyA", "A"],
    ["KeyZ", "Z"],
    ["Digit0", "0"],
    ["Digit9", "9"],
    ["F1", "F1"],
    ["F24", "F24"],
    ["Space", "Space"],
    ["F25", null],
    ["F0", null],
    ["Enter", null],
    ["ShiftLeft", null],
    ["Numpad1", null],
    ["Keya", null],
  ])("%s gives %s", (code, expected) => {
    expect(keyLabel(code)).toBe(expected);
  });
});

const press = (code: string, key: string, mods: Partial<RecorderKey> = {}): RecorderKey => ({
  code,
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

const recording: RecorderState = { ...INITIAL_RECORDER_STATE, recorded: "Control+K" };

describe("recorder key-down", () => {
  it.each([
    [
      "Shift+A",
      INITIAL_RECORDER_STATE,
      press("KeyA", "A", { shiftKey: true }),
      { error: NEEDS_MODIFIER_ERROR },
      null,
    ],
    ["A alone", INITIAL_RECORDER_STATE, press("KeyA", "a"), { error: NEEDS_MODIFIER_ERROR }, null],
    [
      "Ctrl+Shift+A",
      { ...INITIAL_RECORDER_STATE, error: NEEDS_MODIFIER_ERROR, held: ["Control", "Shift"] as const },
      press("KeyA", "A", { ctrlKey: true, shiftKey: true }),
      { recorded: "Control+Shift+A", error: null, held: [] },
      null,
    ],
    [
      "Super+Alt+Ctrl+F5, in accelerator order",
      INITIAL_RECORDER_STATE,
      press("F5", "F5", { metaKey: true, altKey: true, ctrlKey: true }),
      { recorded: "Control+Alt+Super+F5" },
      null,
    ],
    [
      "Ctrl+Enter",
      INITIAL_RECORDER_STATE,
      press("Enter", "Enter", { ctrlKey: true }),
      { held: ["Control"] },
      null,
    ],
    [
      "Ctrl alone",
      INITIAL_RECORDER_STATE,
      press("ControlLeft", "Control", { ctrlKey: true }),
      { held: ["Control"] },
      null,
    ],
    ["Escape", recording, press("Escape", "Escape"), {}, { kind: "close" }],
    [
      "Enter with a recording",
      recording,
      press("Enter", "Enter"),
      {},
      { kind: "save", accelerator: "Control+K" },
    ],
    ["Enter without a recording", INITIAL_RECORDER_STATE, press("Enter", "Enter"), {}, null],
    ["Enter while a save runs", { ...recording, saving: true }, press("Enter", "Enter"), {}, null],
  ])("%s", (_, state, key, change, effect) => {
    const result = recorderKeyDown(state, key);
    expect(result.state).toEqual({ ...state, ...change });
    expect(result.effect).toEqual(effect);
  });

  it("key-up leaves the modifiers still down", () => {
    const held: RecorderState = { ...INITIAL_RECORDER_STATE, held: ["Control", "Shift"] };
    expect(recorderKeyUp(held, press("ShiftLeft", "Shift", { ctrlKey: true })).held).toEqual(["Control"]);
  });
});

describe("recorder display", () => {
  it.each([
    ["nothing yet", INITIAL_RECORDER_STATE, ["Super", "Shift", "Q"], true, "Waiting for keys…"],
    [
      "modifiers held",
      { ...recording, held: ["Alt"] as const },
      ["Alt"],
      false,
      "Enter to save · press other keys to change",
    ],
    [
      "held, nothing recorded",
      { ...INITIAL_RECORDER_STATE, held: ["Control"] as const },
      ["Ctrl"],
      false,
      "…and a letter, number or F-key",
    ],
    ["recorded", recording, ["Ctrl", "K"], false, "Enter to save · press other keys to change"],
  ])("%s", (_, state, caps, dimmed, hint) => {
    expect(shownCaps(state, "Super+Shift+Q")).toEqual({ caps, dimmed });
    expect(recorderHint(state)).toBe(hint);
  });

  it("shows what the desktop bound until keys are pressed", () => {
    expect(shownCaps(INITIAL_RECORDER_STATE, "Super+Shift+Q", "Ctrl+Alt+T")).toEqual({
      caps: ["Ctrl", "Alt", "T"],
      dimmed: true,
    });
    expect(
      shownCaps({ ...INITIAL_RECORDER_STATE, held: ["Alt"] }, "Super+Shift+Q", "Ctrl+Alt+T").caps,
    ).toEqual(["Alt"]);
  });

  it("names the taken accelerator in display form", () => {
    expect(takenMessage("Super+Alt+K")).toBe(
      "Super+Alt+K is already taken, probably by another app. Try another one.",
    );
  });
});

describe("restoreAfterClose", () => {
  it.each([
    ["no save", null, true],
    ["a failed save", () => Promise.resolve(false), true],
    ["a save that threw", () => Promise.reject(new Error("gone")), true],
    ["a successful save", () => Promise.resolve(true), false],
  ])("after %s", async (_, save, restores) => {
    const register = vi.fn(async () => true);
    await restoreAfterClose(save ? save() : null, "Super+Shift+Q", register);
    expect(register.mock.calls).toEqual(restores ? [["Super+Shift+Q"]] : []);
  });

  it("waits for a save still running at the close", async () => {
    let finish: (ok: boolean) => void = () => {};
    const running = new Promise<boolean>((resolve) => (finish = resolve));
    const register = vi.fn(async () => true);
    const done = restoreAfterClose(running, "Super+Shift+Q", register);
    await Promise.resolve();
    expect(register).not.toHaveBeenCalled();
    finish(true);
    await done;
    expect(register).not.toHaveBeenCalled();
  });
});
