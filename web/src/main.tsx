import { options, render } from "preact";
import type { ComponentType } from "preact";
import { applyStoredAppearance, followStoredAppearance } from "./appearance/storedAppearance";
import { currentWindow, installShell, invoke, windowLabel } from "./shell";
import { nativeBoot } from "./shell/native";
import { readHostCopy } from "./store/hostCopy";
import { KeptStorage } from "./store/keptStorage";
import { startingCopy } from "./store/startingCopy";
import { setDefaultStorage } from "./store/storage";
import { rootViewFor, type RootView } from "./rootView";
import "./styles.css";

/**
 * Each window's view is a chunk of its own, fetched by that window alone: the three hidden windows do
 * not parse the main window's code, nor it theirs.
 */
const loadApp = () => import("./windows/main/App").then((m) => m.App);
const SECONDARY_VIEWS: Readonly<Record<Exclude<RootView, "main">, () => Promise<ComponentType>>> = {
  quickadd: () => import("./windows/quickadd/QuickAddWindow").then((m) => m.QuickAddWindow),
  shortcuts: () => import("./windows/shortcuts/ShortcutsWindow").then((m) => m.ShortcutsWindow),
  themes: () => import("./windows/themes/ThemesWindow").then((m) => m.ThemesWindow),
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

/** Runs once per window when the script loads; outside the program, once the stand-in shell is there. */
export function bootstrap(): void {
  if (!nativeBoot()) {
    void import("./shell/standIn").then(({ installStandInShell }) => {
      installStandInShell();
      start();
    });
    return;
  }
  start();
}

function start(): void {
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
  if (view !== "main") {
    void SECONDARY_VIEWS[view]().then((View) => render(<View />, root));
    return;
  }
  // The main window alone writes the to-do list and the sync queue: it starts from the newer of the
  // host's copy and local storage's, whatever local storage can hold. Its window is placed
  // meanwhile, and shows once the view is drawn.
  const app = loadApp();
  const placed = import("./windows/main/MainWindow").then(({ MainWindow }) => {
    const mainWindow = new MainWindow(currentWindow(), window.localStorage);
    void mainWindow.prepare();
    return mainWindow;
  });
  void readHostCopy(invoke).then(async (host) => {
    const start = startingCopy(window.localStorage, host);
    setDefaultStorage(new KeptStorage(window.localStorage, invoke, start, console));
    const [App, mainWindow] = await Promise.all([app, placed]);
    render(<App createWindow={() => mainWindow} />, root);
  });
}

bootstrap();
