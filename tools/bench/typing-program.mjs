#!/usr/bin/env node
// Typing in the real program (WebKitGTK) at 1,000 and 5,000 to-dos: the test program starts on a
// virtual display with the list in its data (the host's copy, seed.mjs), keys are typed one at a time
// with xdotool into the to-do the page's typing benchmark types into, and for each the page times the
// keydown to the end of the next frame's main-thread work (a task queued from the frame's callback).
// Then the same window's document is replaced by its own DOM as static HTML (no script of the
// program's) and typed into the same way: the floor. Prints both and their ratio, with the load average.
// Usage, from web/ (for its TypeScript loader), after a build:
//   node --import tsx ../tools/bench/typing-program.mjs [-n keys] [-c "counts"] [program]
//   (defaults: 40, "1000 5000", build/tasklark-test)
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { staticCopyOfDocument } from "../../web/tests/browser/staticDom.ts";
import { Copy, percentiles, until } from "../demo/driver.mjs";
import { benchTodos, typedId, writeDataSeed } from "./seed.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const args = process.argv.slice(2);
let keys = 40;
let counts = [1000, 5000];
for (;;) {
  if (args[0] === "-n") keys = Number(args.splice(0, 2)[1]);
  else if (args[0] === "-c") counts = args.splice(0, 2)[1].split(/[ ,]+/).map(Number);
  else break;
}
if (!(keys >= 1) || counts.some((c) => !(c >= 5)))
  throw new Error('usage: typing-program.mjs [-n keys] [-c "counts"] [program]');
const program = path.resolve(args[0] ?? path.join(root, "build/tasklark-test"));
if (!fs.existsSync(program)) throw new Error(`no program at ${program}: build it first`);

const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

/** A virtual display of its own; answers its name and a stop. */
async function display() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended")));
  });
  const env = { ...process.env, DISPLAY: `:${number}` };
  const wm = spawn("openbox", [], { env, stdio: "ignore" });
  wm.on("error", () => {});
  return {
    name: `:${number}`,
    stop: () => {
      wm.kill();
      xvfb.kill();
    },
  };
}

/** In the page: times each keydown on the field to the end of the next frame. */
const listen = (id) => `
  const field = document.querySelector('[data-id="${id}"] .todo-text');
  window.__keyTimes = [];
  field.addEventListener("keydown", () => {
    const start = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__keyTimes.push(performance.now() - start), 0));
  });
  return true;`;

async function typeInto(copy, id) {
  // The to-do lies in the middle of the list: brought into view and given the focus, the caret at its
  // end; the keys then come from outside, as typed.
  await copy.evaluate(
    `const field = document.querySelector('[data-id="${id}"] .todo-text');
     field.scrollIntoView({ block: "center" }); field.focus();
     field.setSelectionRange(field.value.length, field.value.length); return true`,
  );
  await copy.focus();
  await copy.evaluate(listen(id));
  for (let i = 1; i <= keys + 5; i += 1) {
    await copy.key(String.fromCharCode(97 + (i % 26)));
    await copy.waitFor(`window.__keyTimes.length >= ${i}`, 30);
  }
  // The first five warm up.
  return (await copy.evaluate("return window.__keyTimes")).slice(5);
}

const figures = (times) => {
  const { median, p95 } = percentiles(times);
  return `median ${median.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`;
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tasklark-typing-"));
try {
  for (const count of counts) {
    const folder = path.join(work, String(count));
    writeDataSeed(count, folder);
    fs.mkdirSync(path.join(folder, "home"), { recursive: true });
    fs.mkdirSync(path.join(folder, "probe"), { recursive: true });
    execFileSync("mkfifo", [path.join(folder, "probe/in")]);
    const screen = await display();
    const child = spawn("dbus-run-session", ["--", program], {
      env: {
        ...process.env,
        DISPLAY: screen.name,
        HOME: path.join(folder, "home"),
        XDG_DATA_HOME: path.join(folder, "data"),
        XDG_CONFIG_HOME: path.join(folder, "home/.config"),
        XDG_CACHE_HOME: path.join(folder, "home/.cache"),
        TASKLARK_TEST_PAGE_PROBE: path.join(folder, "probe"),
      },
      stdio: "ignore",
      detached: true,
    });
    try {
      const copy = new Copy(`${count} to-dos`, folder, screen.name);
      const window = await until(
        90,
        () =>
          copy
            .run("xdotool", ["search", "--onlyvisible", "--name", "^tasklark$"])
            .then((found) => found.split("\n").find(Boolean))
            .catch(() => undefined),
        "the main window",
      );
      fs.writeFileSync(path.join(folder, "window"), `${window}\n`);
      await copy.opened();
      const id = typedId(benchTodos(count));
      // Every to-do drawn, not only the slices so far: the static copy below is the whole list.
      await copy.waitFor(
        `document.querySelector('[data-id="${id}"] .todo-text') && !document.querySelector(".todo-rows-pending")`,
        120,
      );
      const real = await typeInto(copy, id);
      await copy.evaluate(
        `const html = (${staticCopyOfDocument.toString()})();
         document.open(); document.write(html); document.close(); return true;`,
      );
      const floor = await typeInto(copy, id);
      const ratio = (percentiles(real).median / percentiles(floor).median).toFixed(2);
      console.log(
        `${count} to-dos, keystroke to frame in the program: ${figures(real)}; ` +
          `the same DOM as static HTML: ${figures(floor)}; ratio ${ratio}x (${keys} keys; load average ${load()})`,
      );
    } finally {
      process.kill(-child.pid, "SIGTERM");
      screen.stop();
    }
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
