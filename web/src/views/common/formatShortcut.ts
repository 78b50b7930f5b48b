// How an accelerator reads on screen: "Super+Shift+Q" shows as Win, Shift, Q.

const SHOWN_AS: ReadonlyMap<string, string> = new Map([
  ["Super", "Win"],
  ["Control", "Ctrl"],
]);

/** The accelerator's parts as shown to the user; join them with "+" for one line of text. */
export function formatShortcut(accelerator: string): string[] {
  return accelerator.split("+").map((part) => SHOWN_AS.get(part) ?? part);
}
