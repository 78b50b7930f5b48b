// The in-page stand-in of the desktop shell, for the page outside the program (the browser tests, `npm
// run dev`): a chunk of its own that the program never loads.

import { createFakeShell } from "./fake";
import { attachTransport } from "./index";
import { hasTransport } from "./transport";

export function installStandInShell(): void {
  if (!hasTransport()) attachTransport(createFakeShell().transport);
}
