// How an accelerator reads on screen: "Super+Shift+Q" shows as Super, Shift, Q.

// Linux names the logo key Super, as the accelerator does.
const SHOWN_AS: ReadonlyMap<string, string> = new Map([["Control", "Ctrl"]]);

/** The accelerator's parts as shown to the user; join them with "+" for one line of text. */
export function formatShortcut(accelerator: string): string[] {
  return accelerator.split("+").map((part) => SHOWN_AS.get(part) ?? part);
}
