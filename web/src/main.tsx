import { render } from "preact";
import { applyStoredAppearance, followStoredAppearance } from "./appearance/storedAppearance";
import { installShell, windowLabel } from "./shell";
import { ThemesWindow } from "./windows/themes/ThemesWindow";
import "./styles.css";

installShell();
const label = windowLabel();

// Before anything is drawn, so no window shows the default look first.
applyStoredAppearance(label);
followStoredAppearance(label);

function Placeholder() {
  return <div class="p-4 text-sm">tasklark · {label}</div>;
}

const root = document.getElementById("root");
if (root) render(label === "themes" ? <ThemesWindow /> : <Placeholder />, root);
