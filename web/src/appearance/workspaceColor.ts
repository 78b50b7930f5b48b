import { isCssColor } from "../store/cssColor";
import { PALETTE } from "./themes";

const slotByColour = new Map(PALETTE.map((colour, slot) => [colour.toLowerCase(), slot]));

/**
 * The CSS colour to draw a stored workspace colour with. A palette colour becomes its slot's token,
 * so it follows the theme; any other colour stays fixed. Anything that is not a colour (a file or
 * another member can send anything) is drawn as no colour.
 */
export function workspaceColorVar(colour: unknown): string | undefined {
  if (typeof colour !== "string" || colour === "") return undefined;
  const slot = slotByColour.get(colour.toLowerCase());
  if (slot !== undefined) return `var(--ws-${slot})`;
  return isCssColor(colour) ? colour : undefined;
}

export const THEME_ACCENT = "var(--accent-default)";

/** The value for `--accent` on a view that shows one workspace: its colour, else the theme's accent. */
export function workspaceAccent(colour: unknown): string {
  return workspaceColorVar(colour) ?? THEME_ACCENT;
}
