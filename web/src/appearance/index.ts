export { NEUTRAL_STEPS, PALETTE, THEMES, findTheme } from "./themes";
export type { Theme } from "./themes";
export { fontStackFor, usesGenericFonts } from "./fontStacks";
export { applyTheme, hexToTriple, storedThemeId, themeProperties } from "./applyTheme";
export {
  DENSITY_CHANGE_EVENT,
  DENSITY_NAMES,
  MAX_DENSITY,
  applyDensity,
  parseDensity,
  readDensity,
} from "./density";
export type { DensityLevel } from "./density";
export { THEME_ACCENT, workspaceAccent, workspaceColorVar } from "./workspaceColor";
export { BOUNCE_EASING, SPRING_EASING, prefersReducedMotion } from "./motion";
export { CONFETTI_COLORS, burstConfetti, rainConfetti, spawnConfettiPiece } from "./confetti";
export type { ConfettiPiece } from "./confetti";
export { placeThemesWindow } from "./themesPlacement";
export { THEMES_LABEL, applyStoredAppearance, followStoredAppearance, shownTheme } from "./storedAppearance";
