import { THEME_KEY } from "../store/storageKeys";
import type { StorageLike } from "../store/storage";
import { readKey } from "./appearanceStorage";
import { DENSITY_CHANGE_EVENT } from "./density";
import { fontStackFor, usesGenericFonts } from "./fontStacks";
import { findTheme, NEUTRAL_STEPS, type Theme } from "./themes";

/** "#0c0c0f" → "12 12 15", the form the neutral tokens take so utilities can add an opacity. */
export function hexToTriple(hex: string): string {
  const value = Number.parseInt(hex.slice(1), 16);
  return `${(value >> 16) & 255} ${(value >> 8) & 255} ${value & 255}`;
}

/**
 * The custom properties a theme writes, in writing order; a null font means "remove it". With
 * `genericFonts` a theme's own font list is its generic family alone.
 */
export function themeProperties(theme: Theme, genericFonts = false): [name: string, value: string | null][] {
  return [
    ...NEUTRAL_STEPS.map((step, i): [string, string] => [
      `--zinc-${step}`,
      hexToTriple(theme.neutrals[i] ?? ""),
    ]),
    ["--fg", theme.dark ? "255 255 255" : "0 0 0"],
    ["--shadow-alpha", theme.dark ? "0.7" : "0.16"],
    ["--accent-default", theme.accent],
    ...theme.palette.map((colour, slot): [string, string] => [`--ws-${slot}`, colour]),
    ["--font-sans", theme.font ? fontStackFor(theme.font, genericFonts) : null],
  ];
}

export function storedThemeId(storage?: StorageLike): string {
  return findTheme(readKey(THEME_KEY, storage)).id;
}

/**
 * Writes the theme's tokens on the root element; every view colours itself through them.
 * A change of font also changes text widths, so the to-do text fields are told to measure again, as
 * after a density change.
 */
export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  const style = root.style;
  const fontBefore = style.getPropertyValue("--font-sans");
  for (const [name, value] of themeProperties(theme, usesGenericFonts(root))) {
    if (value === null) style.removeProperty(name);
    else style.setProperty(name, value);
  }
  root.setAttribute("data-theme", theme.id);
  if (style.getPropertyValue("--font-sans") !== fontBefore) {
    root.ownerDocument.defaultView?.dispatchEvent(new Event(DENSITY_CHANGE_EVENT));
  }
}
