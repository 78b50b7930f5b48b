// Bundles the server (with the page's change operations it imports) into dist/ (main.js and the storage writer thread). Packages stay
// outside the bundle: better-sqlite3 is native, and node_modules is there at run time.
import { build } from "esbuild";

await build({
  // The SQLite writer is a worker thread: its own file beside main.js.
  entryPoints: { main: "src/main.ts", sqliteWriter: "src/storage/sqliteWriter.ts" },
  outdir: "dist",
  bundle: true,
  platform: "node",
  target: "node20",
  format: "esm",
  packages: "external",
  sourcemap: true,
  logLevel: "warning",
});
