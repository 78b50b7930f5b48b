import { readdirSync } from "node:fs";
import { resolve } from "node:path";
import { defineConfig } from "vite";
import preact from "@preact/preset-vite";
import tailwindcss from "@tailwindcss/vite";
import { buildDefines } from "./buildSettings.ts";

// The browser tests' view fixtures, built like the page (so they load at once) into their own folder.
const fixtures = resolve(import.meta.dirname, "tests/browser/fixtures");
const pages = readdirSync(fixtures).filter((name) => name.endsWith(".html"));

export default defineConfig({
  plugins: [preact(), tailwindcss()],
  logLevel: "warn",
  define: buildDefines(),
  build: {
    outDir: "dist-fixtures",
    emptyOutDir: true,
    rolldownOptions: { input: Object.fromEntries(pages.map((page) => [page, resolve(fixtures, page)])) },
  },
});
