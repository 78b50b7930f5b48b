import { render } from "preact";
import { installShell, windowLabel } from "./shell";
import "./styles.css";

installShell();

function Placeholder() {
  return <div class="p-4 text-sm">tasklark · {windowLabel()}</div>;
}

const root = document.getElementById("root");
if (root) render(<Placeholder />, root);
