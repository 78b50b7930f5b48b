// The in-page measurement as one expression: the browser tests evaluate it, and the end-to-end test
// sends it through the test program's page probe into the real web engine.
import { buildSync } from "esbuild";
import { fileURLToPath } from "node:url";

let built: string | undefined;

/** An expression (no line breaks) whose value is `measureTexts()` of the page it runs in. */
export function measureExpression(): string {
  built ??= buildSync({
    entryPoints: [fileURLToPath(new URL("./measureTexts.ts", import.meta.url))],
    bundle: true,
    format: "iife",
    globalName: "contrast",
    minify: true,
    write: false,
    target: "es2022",
  }).outputFiles[0]?.text.trim();
  if (!built || built.includes("\n")) throw new Error("the contrast measurement did not bundle to one line");
  return `(() => { ${built}; return contrast.measureTexts(); })()`;
}
