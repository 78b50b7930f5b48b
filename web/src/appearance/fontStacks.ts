// The font lists name Windows faces first. Elsewhere those faces are absent, and every family a layout
// asks for and lacks costs a search of the font configuration for each text style: on Linux the first
// draw spent most of its layout there. Outside Windows each list is therefore reduced to its generic
// family, which always resolves (the desktop's configured face), except where that backfires:
// - a lone `monospace` makes the engine use its fixed-font default size, 13 px in place of 16, so the
//   list names the mono face every Linux desktop has before it;
// - `cursive` has no face on a Linux desktop and comes out as a bold serif too wide for the title,
//   so such a list takes the desktop's sans face.

const GENERIC = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy"]);

const ON_LINUX: ReadonlyMap<string, string> = new Map([
  ["monospace", '"DejaVu Sans Mono", monospace'],
  ["cursive", "sans-serif"],
  ["fantasy", "sans-serif"],
]);

/** Set on the root element before the first draw where the named faces are absent. */
export const GENERIC_FONTS_ATTRIBUTE = "data-fonts";

export function namedFacesAbsent(userAgent: string): boolean {
  return !/\bWindows\b/.test(userAgent);
}

/** `stack` as the page uses it: unchanged with the named faces, else its last generic family's list. */
export function fontStackFor(stack: string, genericOnly: boolean): string {
  if (!genericOnly) return stack;
  const families = stack.split(",").map((family) => family.trim().toLowerCase());
  const generic = families.findLast((family) => GENERIC.has(family));
  return generic === undefined ? stack : (ON_LINUX.get(generic) ?? generic);
}

export function usesGenericFonts(root: HTMLElement = document.documentElement): boolean {
  return root.getAttribute(GENERIC_FONTS_ATTRIBUTE) === "generic";
}

/** Before the first draw; the stylesheet's lists follow the attribute. */
export function applyFontPlatform(
  root: HTMLElement = document.documentElement,
  userAgent: string = navigator.userAgent,
): void {
  if (namedFacesAbsent(userAgent)) root.setAttribute(GENERIC_FONTS_ATTRIBUTE, "generic");
  else root.removeAttribute(GENERIC_FONTS_ATTRIBUTE);
}
