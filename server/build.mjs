// Bundles the server (with the page's change operations it imports, and its JavaScript packages) into
// dist/ (main.js and the storage writer thread): loading one file instead of hundreds of modules cuts the
// start's CPU time. better-sqlite3 stays outside: its native addon is loaded from node_modules at run time.
import { build } from "esbuild";

await build({
  // The SQLite writer is a worker thread: its own file beside main.js.
  entryPoints: { main: "src/main.ts", sqliteWriter: "src/storage/sqliteWriter.ts" },
  outdir: "dist",
  bundle: true,
  platform: "node",
  target: "node20",
  format: "esm",
  // pg-native is an optional addon of pg that this server never loads.
  external: ["better-sqlite3", "pg-native"],
  // The CommonJS packages inside (fastify, ws) require Node's own modules.
  banner: {
    js: 'import { createRequire as __createRequire } from "node:module"; const require = __createRequire(import.meta.url);',
  },
  sourcemap: true,
  logLevel: "warning",
});
