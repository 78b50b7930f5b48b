import { render } from "preact";
import type { ComponentType } from "preact";
import { applyStoredAppearance, followStoredAppearance } from "./appearance/storedAppearance";
import { installShell, windowLabel } from "./shell";
import { rootViewFor, type RootView } from "./rootView";
import { App } from "./windows/main/App";
import { ThemesWindow } from "./windows/themes/ThemesWindow";
import "./styles.css";

// The quick-add and keyboard-shortcuts windows draw an empty frame until their views exist.
function Pending() {
  return null;
}

const ROOT_VIEWS: Readonly<Record<RootView, ComponentType>> = {
  main: () => <App />,
  quickadd: Pending,
  shortcuts: Pending,
  themes: ThemesWindow,
};

/** Runs once per window when the script loads. */
export function bootstrap(): void {
  installShell();
  const label = windowLabel();
  // Before anything is drawn, so no window shows the default look first.
  applyStoredAppearance(label);
  followStoredAppearance(label);
  const view = rootViewFor(label);
  const root = document.getElementById("root");
  if (!root) return;
  root.dataset.view = view;
  const View = ROOT_VIEWS[view];
  render(<View />, root);
}

bootstrap();
