// Which root view a window draws, by its label. Any label that is not one of the secondary windows'
// gets the main view.

export type RootView = "main" | "quickadd" | "shortcuts" | "themes";

const SECONDARY: ReadonlySet<string> = new Set(["quickadd", "shortcuts", "themes"]);

export function rootViewFor(label: string): RootView {
  return SECONDARY.has(label) ? (label as RootView) : "main";
}
