import { options, render } from "preact";
import type { ComponentType } from "preact";
import { applyStoredAppearance, followStoredAppearance } from "./appearance/storedAppearance";
import { installShell, invoke, windowLabel } from "./shell";
import { keptByHost, restoreFromHost } from "./store/hostCopy";
import { setDefaultStorage } from "./store/storage";
import { rootViewFor, type RootView } from "./rootView";
import { App } from "./windows/main/App";
import { QuickAddWindow } from "./windows/quickadd/QuickAddWindow";
import { ShortcutsWindow } from "./windows/shortcuts/ShortcutsWindow";
import { ThemesWindow } from "./windows/themes/ThemesWindow";
import "./styles.css";

const ROOT_VIEWS: Readonly<Record<RootView, ComponentType>> = {
  main: () => <App />,
  quickadd: QuickAddWindow,
  shortcuts: ShortcutsWindow,
  themes: ThemesWindow,
};

/**
 * A hidden page draws no frames, so Preact would hold each render's effects for its fallback timer.
 * Until the page is first shown they run right after the render: the main window's start is one, and
 * it is what shows the window.
 */
function runEffectsPromptlyWhileHidden(): void {
  if (!document.hidden) return;
  options.requestAnimationFrame = (callback) => setTimeout(callback);
  const onVisibility = () => {
    if (document.hidden) return;
    delete options.requestAnimationFrame;
    document.removeEventListener("visibilitychange", onVisibility);
  };
  document.addEventListener("visibilitychange", onVisibility);
}

/** Runs once per window when the script loads. */
export function bootstrap(): void {
  runEffectsPromptlyWhileHidden();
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
  if (view !== "main") {
    render(<View />, root);
    return;
  }
  // The main window alone writes the to-do list and the sync queue: the host's copies come first.
  void restoreFromHost(window.localStorage, invoke, console).then(() => {
    setDefaultStorage(keptByHost(window.localStorage, invoke, console));
    render(<View />, root);
  });
}

bootstrap();
