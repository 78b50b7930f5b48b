// The colour themes. A theme's neutrals run from the strongest text colour (step 50) to the window
// surface (step 950), so light themes list them from dark to light.

export const NEUTRAL_STEPS = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950] as const;

export interface Theme {
  /** Stored under the `theme` key; never renamed. */
  readonly id: string;
  readonly name: string;
  readonly dark: boolean;
  /** One colour per `NEUTRAL_STEPS` entry, "#rrggbb". */
  readonly neutrals: readonly string[];
  readonly accent: string;
  /** The theme's drawing of the twelve workspace colour slots. */
  readonly palette: readonly string[];
  /** Replaces the default sans font list. */
  readonly font?: string;
}

/** The workspace colours as stored in a workspace's `color`; a stored colour stands for its slot. */
export const PALETTE: readonly string[] = [
  "#f87171",
  "#fb923c",
  "#fbbf24",
  "#a3e635",
  "#4ade80",
  "#34d399",
  "#2dd4bf",
  "#22d3ee",
  "#38bdf8",
  "#818cf8",
  "#c084fc",
  "#f472b6",
];

/** In the order of the cards; the first is the default. */
// prettier-ignore
export const THEMES: readonly Theme[] = [
  {
    id: "tasklark",
    name: "Tasklark",
    dark: true,
    accent: "#2dd4bf",
    neutrals: ["#fafafa", "#f4f4f5", "#e4e4e7", "#d4d4d8", "#a1a1aa", "#8e8e97", "#52525b", "#3f3f46", "#27272a", "#18181b", "#0c0c0f"],
    palette: ["#f87171", "#fb923c", "#fbbf24", "#a3e635", "#4ade80", "#34d399", "#2dd4bf", "#22d3ee", "#38bdf8", "#818cf8", "#c084fc", "#f472b6"],
  },
  {
    id: "tokyo-night",
    name: "Tokyo Night",
    dark: true,
    accent: "#7aa2f7",
    neutrals: ["#e0e6ff", "#c0caf5", "#b4bde6", "#a9b1d6", "#949cc6", "#8892bf", "#414868", "#2f3549", "#24283b", "#1a1b26", "#16161e"],
    palette: ["#f7768e", "#ff9e64", "#e0af68", "#c3e88d", "#9ece6a", "#73daca", "#46aaba", "#7dcfff", "#2ac3de", "#7aa2f7", "#bb9af7", "#ff79c6"],
  },
  {
    id: "catppuccin",
    name: "Catppuccin",
    dark: true,
    accent: "#cba6f7",
    neutrals: ["#dfe5fb", "#cdd6f4", "#bac2de", "#a6adc8", "#9ba1ba", "#9197af", "#585b70", "#45475a", "#313244", "#1e1e2e", "#181825"],
    palette: ["#f38ba8", "#fab387", "#f9e2af", "#c9e7a6", "#a6e3a1", "#94e2d5", "#8bd5ca", "#89dceb", "#74c7ec", "#89b4fa", "#cba6f7", "#f5c2e7"],
  },
  {
    id: "catppuccin-latte",
    name: "Catppuccin Latte",
    dark: false,
    accent: "#0041bc",
    neutrals: ["#2c2f45", "#42455f", "#454860", "#454860", "#4d5065", "#545667", "#acb0be", "#ccd0da", "#dce0e8", "#eff1f5", "#e6e9ef"],
    palette: ["#9a0026", "#873000", "#6a3f00", "#3b4e00", "#135600", "#00543a", "#005257", "#00525f", "#004f71", "#0041bc", "#7211d4", "#8d1c76"],
  },
  {
    id: "gruvbox",
    name: "Gruvbox",
    dark: true,
    accent: "#fabd2f",
    neutrals: ["#fbf1c7", "#ebdbb2", "#d5c4a1", "#bdae93", "#b9aa95", "#aa9d91", "#665c54", "#504945", "#3c3836", "#282828", "#1d2021"],
    palette: ["#ff8975", "#ff8320", "#fabd2f", "#b8bb26", "#acac37", "#8ec07c", "#7db47e", "#8bafa0", "#72b4b5", "#86abd3", "#e093a8", "#ea8ba1"],
  },
  {
    id: "everforest",
    name: "Everforest",
    dark: true,
    accent: "#a8c281",
    neutrals: ["#ece3c9", "#d3c6aa", "#cbc1a5", "#c5bea7", "#b2bfb5", "#a6b1a4", "#56635f", "#475258", "#343f44", "#2d353b", "#232a2e"],
    palette: ["#ff9f9e", "#f5a581", "#dbbc7f", "#bfcf85", "#a8c281", "#88c797", "#87c5ad", "#86c4ba", "#83c2d9", "#a3b8ed", "#e4a7c4", "#e8a4c0"],
  },
  {
    id: "nord",
    name: "Nord",
    dark: true,
    accent: "#89c2d2",
    neutrals: ["#f5f7fa", "#eceff4", "#e5e9f0", "#d8dee9", "#b1bcd1", "#a0aec8", "#4c566a", "#434c5e", "#3b4252", "#2e3440", "#272c36"],
    palette: ["#ffa6ac", "#f2a58d", "#ebcb8b", "#bccf94", "#a5c18d", "#94c2c0", "#86c5bb", "#89c2d2", "#9cbddd", "#96bdea", "#d5adcd", "#dcaacb"],
  },
  {
    id: "kanagawa",
    name: "Kanagawa",
    dark: true,
    accent: "#7e9dd9",
    neutrals: ["#ede8cf", "#dcd7ba", "#c8c093", "#b7b28f", "#a7a38d", "#97968d", "#54546d", "#363646", "#2a2a37", "#1f1f28", "#16161d"],
    palette: ["#ff6f6f", "#ffa066", "#e6c384", "#b5c47f", "#98bb6c", "#7aa89f", "#7aa699", "#a3d4d5", "#7fb4ca", "#7e9dd9", "#a992cd", "#d8849f"],
  },
  {
    id: "rose-pine",
    name: "Rosé Pine",
    dark: false,
    accent: "#82364e",
    neutrals: ["#2f2b45", "#464261", "#514c73", "#514c73", "#5b5672", "#625d6e", "#cecacd", "#dfdad9", "#f2e9e1", "#fffaf3", "#faf4ed"],
    palette: ["#82364e", "#843737", "#714500", "#4e5200", "#375614", "#005c4e", "#145762", "#075775", "#0e566f", "#4c4681", "#594470", "#823464"],
  },
  {
    id: "matte-black",
    name: "Matte Black",
    dark: true,
    accent: "#f59e0b",
    neutrals: ["#f5f5f5", "#e8e8e8", "#d0d0d0", "#b4b4b4", "#989897", "#8d8d8c", "#454545", "#333333", "#232323", "#161616", "#0b0b0b"],
    palette: ["#e16d6d", "#e8925a", "#e6b450", "#b7c46a", "#8fbf7f", "#6fbfa0", "#5fb3b3", "#6ab0d4", "#7c9fe0", "#9b8ce0", "#c08bd6", "#e08bb4"],
  },
  {
    id: "osaka-jade",
    name: "Osaka Jade",
    dark: true,
    accent: "#3fd6a5",
    neutrals: ["#f0f7ec", "#e1ecdb", "#cfe0c9", "#a8bfa9", "#89a192", "#7c9688", "#36503f", "#253a2e", "#1a2a21", "#111c18", "#0b1310"],
    palette: ["#ff7a85", "#ff9e6b", "#e9c46a", "#bde07a", "#7fd88f", "#3fd6a5", "#2ec4b6", "#5ad1e0", "#6cb6ff", "#8c9eff", "#c39bff", "#ff8fc7"],
  },
  {
    id: "ristretto",
    name: "Ristretto",
    dark: true,
    accent: "#f9cc6c",
    neutrals: ["#fff8f9", "#fff1f3", "#e6d9db", "#c3b7b8", "#b2a8a9", "#a59b9d", "#5b5353", "#4a4141", "#3a3232", "#2c2525", "#211c1c"],
    palette: ["#ff8193", "#f38d70", "#f9cc6c", "#c8e07a", "#adda78", "#85dacc", "#78cfc2", "#7cc8e0", "#88b4ee", "#a8a9eb", "#c39ae8", "#f28fb0"],
  },
  {
    id: "hackerman",
    name: "Hackerman",
    dark: true,
    accent: "#39ff6a",
    neutrals: ["#d6ffdb", "#b0ffb8", "#86f590", "#62d96d", "#45ab4d", "#519b55", "#215428", "#173b1c", "#0f2813", "#09180b", "#040b05"],
    palette: ["#ff5f6d", "#ffa05a", "#f7e463", "#c6ff4d", "#39ff6a", "#2bffb0", "#22e5c8", "#2fd9ff", "#4fb3ff", "#8b8bff", "#c77dff", "#ff6ec7"],
    font: '"Cascadia Code", "Cascadia Mono", Consolas, monospace',
  },
  {
    id: "flexoki-light",
    name: "Flexoki Light",
    dark: false,
    accent: "#0c4e95",
    neutrals: ["#100f0f", "#1c1b1a", "#282726", "#403e3c", "#575653", "#5d5c58", "#b7b5ac", "#cecdc3", "#e6e4d9", "#fffcf0", "#f2f0e5"],
    palette: ["#9e1f1b", "#883500", "#604700", "#445000", "#405100", "#005a32", "#005852", "#005474", "#0c4e95", "#38449c", "#593a97", "#942265"],
  },
];

const DEFAULT_THEME = THEMES[0] as Theme;
const byId = new Map(THEMES.map((theme) => [theme.id, theme]));

/** The theme with that id; the first theme for a missing id or one that names no theme. */
export function findTheme(id: string | null | undefined): Theme {
  return (id ? byId.get(id) : undefined) ?? DEFAULT_THEME;
}
