export { ThemesWindow } from "./ThemesWindow";
export { ThemeCard } from "./ThemeCard";
export { DensityControl } from "./DensityControl";
export { DensityIcon } from "./DensityIcon";
export { ensureThemesWindow, showThemesWindow, THEMES_WINDOW_OPTIONS } from "./themesWindowShell";
