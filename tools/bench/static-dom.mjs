#!/usr/bin/env node
// The start-up benchmark's seeds and floors for a list of to-dos:
//   node tools/bench/static-dom.mjs <count> <folder>
// writes <folder>/data/com.velmora.tasklark/page-store/workspaces (the host's copy of the to-do list,
// which the program puts into local storage at start: <folder>/data is a data seed for one-run.sh) and
// <folder>/page.html: the main window's DOM with that list, as the built page draws it in Chromium
// (web/dist on the in-page stand-in shell), saved as static HTML (web/tests/browser/staticDom.ts).
// Run from web/ with its TypeScript loader: (cd web && node --import tsx ../tools/bench/static-dom.mjs …)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { staticCopy } from "../../web/tests/browser/staticDom.ts";
import { writeDataSeed } from "./seed.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const [countText, folder] = process.argv.slice(2);
const count = Number(countText);
if (!(count >= 0) || !folder) throw new Error("usage: static-dom.mjs <count> <folder>");
const dist = path.join(root, "web/dist");
if (!fs.existsSync(path.join(dist, "index.html")))
  throw new Error("no page build in web/dist: npx vite build");

const workspaces = writeDataSeed(count, folder);

const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};
const server = http.createServer((request, response) => {
  const file = path.join(dist, path.normalize(new URL(request.url, "http://x").pathname));
  if (!file.startsWith(dist) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {
    "content-type": types[path.extname(file)] ?? "application/octet-stream",
  });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 400, height: 500 } });
  await page.addInitScript((text) => {
    localStorage.clear();
    localStorage.setItem("workspaces", text);
  }, workspaces);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?label=main`);
  // Shown, and every to-do drawn: a long list draws its blocks past the first screenful in slices.
  await page.waitForFunction(
    () =>
      window.__tasklarkFake?.windows.get("main")?.visible === true &&
      document.querySelector(".todo-rows-pending") === null,
    null,
    { timeout: 120_000 },
  );
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  fs.writeFileSync(path.join(folder, "page.html"), await staticCopy(page));
} finally {
  await browser.close();
  server.close();
}
