// The shortcut recorder's handling of keys, apart from the dialog: each key-down gives the next state
// and what the dialog must do.

import { formatShortcut } from "../../views/common/formatShortcut";

export type Modifier = "Control" | "Alt" | "Shift" | "Super";

export interface RecorderKey {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
  readonly metaKey: boolean;
}

export interface RecorderState {
  readonly recorded: string | null;
  readonly held: readonly Modifier[];
  readonly error: string | null;
  readonly saving: boolean;
}

export type RecorderEffect =
  { readonly kind: "close" } | { readonly kind: "save"; readonly accelerator: string };

export const INITIAL_RECORDER_STATE: RecorderState = { recorded: null, held: [], error: null, saving: false };

export const NEEDS_MODIFIER_ERROR =
  "Use Ctrl, Alt or Super in the shortcut, so it doesn't get in the way of typing.";

/** Held modifiers in accelerator order. */
export function pressedModifiers(key: Omit<RecorderKey, "key" | "code">): Modifier[] {
  const held: Modifier[] = [];
  if (key.ctrlKey) held.push("Control");
  if (key.altKey) held.push("Alt");
  if (key.shiftKey) held.push("Shift");
  if (key.metaKey) held.push("Super");
  return held;
}

/** The accelerator's key name for a physical key code, or null for a key the shortcut cannot use. */
export function keyLabel(code: string): string | null {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  if (code === "Space") return "Space";
  return null;
}

export function takenMessage(accelerator: string): string {
  return `${formatShortcut(accelerator).join("+")} is already taken, probably by another app. Try another one.`;
}

export function recorderKeyDown(
  state: RecorderState,
  key: RecorderKey,
): { state: RecorderState; effect: RecorderEffect | null } {
  const held = pressedModifiers(key);
  const label = keyLabel(key.code);
  if (held.length === 0 && key.key === "Escape") return { state, effect: { kind: "close" } };
  if (held.length === 0 && key.key === "Enter") {
    const effect: RecorderEffect | null =
      state.recorded !== null && !state.saving ? { kind: "save", accelerator: state.recorded } : null;
    return { state, effect };
  }
  if (label === null) return { state: { ...state, held }, effect: null };
  if (held.every((modifier) => modifier === "Shift"))
    return { state: { ...state, error: NEEDS_MODIFIER_ERROR }, effect: null };
  return { state: { ...state, held: [], error: null, recorded: [...held, label].join("+") }, effect: null };
}

export function recorderKeyUp(state: RecorderState, key: RecorderKey): RecorderState {
  return { ...state, held: pressedModifiers(key) };
}

/** The caps to show: held modifiers, else the recording, else the accelerator in force. */
/** `bound`: what the desktop bound for `current`, in its own words, where it chose another key. */
export function shownCaps(
  state: RecorderState,
  current: string,
  bound: string | null = null,
): { caps: string[]; dimmed: boolean } {
  if (state.held.length > 0) return { caps: formatShortcut(state.held.join("+")), dimmed: false };
  if (state.recorded !== null) return { caps: formatShortcut(state.recorded), dimmed: false };
  return { caps: formatShortcut(bound || current), dimmed: true };
}

export function recorderHint(state: RecorderState): string {
  if (state.recorded !== null) return "Enter to save · press other keys to change";
  if (state.held.length > 0) return "…and a letter, number or F-key";
  return "Waiting for keys…";
}
