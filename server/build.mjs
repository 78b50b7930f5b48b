// Bundles the server (with the page's change operations it imports) into dist/main.js. Packages stay
// outside the bundle: better-sqlite3 is native, and node_modules is there at run time.
import { build } from "esbuild";

await build({
  entryPoints: ["src/main.ts"],
  outfile: "dist/main.js",
  bundle: true,
  platform: "node",
  target: "node20",
  format: "esm",
  packages: "external",
  sourcemap: true,
  logLevel: "warning",
});
