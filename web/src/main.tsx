import { render } from "preact";
import "./styles.css";

function Placeholder() {
  return <div class="p-4 text-sm">tasklark</div>;
}

const root = document.getElementById("root");
if (root) render(<Placeholder />, root);
