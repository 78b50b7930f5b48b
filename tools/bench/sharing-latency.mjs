#!/usr/bin/env node
// Sharing latency benchmark: the local sharing setup (tools/demo/sharing.sh) on a virtual display,
// Ann shares a workspace with Ben, Ben types in a to-do of it one key at a time, and each time the
// benchmark takes the time from the key's press in Ben's window to the frame in which Ann's window
// shows the new text, through the real server. Prints the median and the 95th percentile (target:
// under 600 ms, the 400 ms batching window and the round trip) and the load average.
// Usage: node tools/bench/sharing-latency.mjs [-n keys] [program]   (defaults: 40, build/tasklark-test)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { percentiles, startSharing } from "../demo/driver.mjs";
import { openSharedTodo, shareWorkspace, signIn } from "../demo/flows.mjs";

const args = process.argv.slice(2);
let keys = 40;
if (args[0] === "-n") {
  keys = Number(args[1]);
  args.splice(0, 2);
}
if (!(keys >= 1)) throw new Error("usage: sharing-latency.mjs [-n keys] [program]");
const program = args[0] ? path.resolve(args[0]) : undefined;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tasklark-latency-"));
const load = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const loadBefore = load();
const { copies, stop } = await startSharing({
  folder: path.join(work, "demo"),
  program,
  log: path.join(work, "sharing.log"),
});
const [ann, ben] = copies;
const latencies = [];
try {
  // Ben first: Ann's share dialog lists the people the server knew at her sign-in.
  await signIn(ben, "Ben Baker");
  await signIn(ann, "Ann Archer");
  const workspace = await shareWorkspace(ann, ben, { text: "Keys", memberName: "Ben Baker" });
  const start = await openSharedTodo(ben, ann, workspace);
  // Ben's page notes each key as it is pressed; Ann's notes each frame in which the text changed.
  await ben.evaluate(`window.__keys = [];
    document.addEventListener("keydown", (e) => window.__keys.push(Date.now()), true);`);
  await ann.evaluate(`window.__shown = []; let last = "";
    const frame = () => {
      const texts = [...document.querySelectorAll("input, textarea")].map((e) => e.value).join("\\n");
      if (texts !== last) { last = texts; window.__shown.push({texts, at: Date.now()}); }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`);
  let text = start;
  for (let i = 0; i < keys; i++) {
    const letter = "abcdefghijklmnopqrstuvwxyz"[i % 26];
    text += letter;
    await ben.key(letter);
    const shownAt = await ann.waitFor(
      `window.__shown.find((s) => s.texts.split("\\n").includes(${JSON.stringify(text)}))?.at`,
      30,
    );
    const pressedAt = await ben.evaluate(`return window.__keys[${i}]`);
    latencies.push(shownAt - pressedAt);
  }
} finally {
  await stop();
}
const { median, p95 } = percentiles(latencies);
console.log(
  `keystroke in one window to the text in the other, through the server (n = ${latencies.length}):`,
);
console.log(
  `  median ${median} ms, p95 ${p95} ms (target p95 < 600 ms), min ${Math.min(...latencies)} ms, max ${Math.max(...latencies)} ms`,
);
console.log(`load average before ${loadBefore}, after ${load()} (${os.cpus().length} cores)`);
fs.rmSync(work, { recursive: true, force: true });
console.log(p95 < 600 ? "target met" : "target missed");
