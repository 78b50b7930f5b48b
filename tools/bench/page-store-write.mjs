#!/usr/bin/env node
// What keeping the to-do list and the sync queue with the host costs per keystroke: in a copy of the
// test program (the local sharing setup on a virtual display), the page writes a value of each size
// to local storage and to the host (page_store_set, written whole and synced before it answers), and
// the benchmark prints the median and 95th percentile of each, in milliseconds, then those of the
// read of the copies that the main window waits for at start, and the cost of a keystroke in a list
// of 60,000 to-dos, with the load average.
// Usage: node tools/bench/page-store-write.mjs [-n writes] [program]   (defaults: 100, build/tasklark-test)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { percentiles, startSharing } from "../demo/driver.mjs";
import { bigListText } from "./seed.mjs";

const args = process.argv.slice(2);
let writes = 100;
if (args[0] === "-n") {
  writes = Number(args[1]);
  args.splice(0, 2);
}
if (!(writes >= 1)) throw new Error("usage: page-store-write.mjs [-n writes] [program]");
const program = args[0] ? path.resolve(args[0]) : undefined;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tasklark-page-store-"));
const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const { copies, stop } = await startSharing({
  folder: path.join(work, "demo"),
  program,
  log: path.join(work, "sharing.log"),
});
try {
  const [copy] = copies;
  await copy.opened();
  for (const size of [1_000, 100_000, 1_000_000]) {
    // The host's command straight through the bridge, as the page's shell sends it.
    const times = await copy.evaluate(
      `const host = (key, value) => window.webkit.messageHandlers.tasklark.postMessage(
         JSON.stringify({op: "command", args: {name: "page_store_set", args: {key, value}}}));
       const local = [], kept = [];
       for (let i = 0; i < ${writes}; i++) {
         const value = String(i % 10).repeat(${size});
         let at = performance.now(); localStorage.setItem("benchValue", value); local.push(performance.now() - at);
         at = performance.now(); const answer = JSON.parse(await host("benchValue", value));
         if ("err" in answer) throw new Error(answer.err);
         kept.push(performance.now() - at);
       }
       localStorage.removeItem("benchValue"); await host("benchValue", null);
       return {local, kept};`,
      300,
    );
    const ms = (values) => {
      const { median, p95 } = percentiles(values);
      return `median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms`;
    };
    console.log(`${size / 1000} kB: local storage ${ms(times.local)}; host ${ms(times.kept)}`);
  }
  // What the main window waits for at start: the host's copies read back (here with the 100 kB one).
  const reads = await copy.evaluate(
    `const call = (name, args) => window.webkit.messageHandlers.tasklark.postMessage(
       JSON.stringify({op: "command", args: {name, args}}));
     await call("page_store_set", {key: "benchValue", value: "x".repeat(100000)});
     const times = [];
     for (let i = 0; i < ${writes}; i++) {
       const at = performance.now(); await call("page_store_read", {}); times.push(performance.now() - at);
     }
     await call("page_store_set", {key: "benchValue", value: null});
     return times;`,
    300,
  );
  const { median, p95 } = percentiles(reads);
  console.log(`start-up read of the copies: median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms`);
  // A keystroke in a list of 60,000 to-dos (7.8 MB, more than local storage takes): the store's
  // write of it, local storage's part and the host's, as the typing user pays for it.
  await copy.evaluate(
    `const answer = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(JSON.stringify(
       {op: "command", args: {name: "page_store_set", args: {key: "workspaces", value: ${JSON.stringify(bigListText(60_000))}}}})));
     if ("err" in answer) throw new Error(answer.err); return true`,
    300,
  );
  await copy.kill();
  await copy.restart();
  const keys = await copy.evaluate(
    `const end = Date.now() + 120000;
     let f; while (!(f = document.querySelector('[data-id="10"] .todo-text'))) {
       if (Date.now() > end) throw new Error("the list did not show"); await new Promise((r) => setTimeout(r, 50)); }
     f.focus(); const times = [];
     for (let i = 0; i < ${writes}; i++) {
       f.value += "x"; const at = performance.now();
       f.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: "x" }));
       times.push(performance.now() - at);
       await new Promise((r) => setTimeout(r, 20));
     }
     return times;`,
    300,
  );
  const typed = percentiles(keys);
  console.log(
    `keystroke at 60,000 to-dos: median ${typed.median.toFixed(2)} ms, p95 ${typed.p95.toFixed(2)} ms`,
  );
  console.log(`${writes} writes of each size; load average ${load()}`);
} finally {
  await stop();
  fs.rmSync(work, { recursive: true, force: true });
}
