// Attacks beside a legitimate member: Ann types in a shared workspace at a person's pace (a batch every
// 200 ms, as the engine flushes), Bob watches it on the hub, and each attack runs from another account or
// address for a while. Prints Bob's p95 from Ann's sending a batch to his `changed`, quiet and under the
// attack, and the apply time of the chain-and-delete batch of 5,000.
//
//   npm run bench:hostile [-- --seconds N] [--rounds R] [--cpu-prof DIR]
//
// Quiet and attacked windows take turns (R rounds of N seconds each), so that the machine's own load
// weighs on both alike. Beside the latencies each row prints the CPU time the server's main thread spent
// per second of each window, which a busy machine hardly changes; --cpu-prof keeps a profile of the
// server of each row in DIR.

import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { Worker } from "node:worker_threads";
import { applyOpsWithin } from "../../web/src/sync/ops.ts";
import { call, hubConnection, newId } from "../tests/support/client.ts";
import { startServer } from "../tests/support/server.ts";
import type { TestServer } from "../tests/support/server.ts";
import { percentile } from "./loadRun.ts";
import { chainAndDelete } from "./attackBatches.ts";
import type { AttackKind } from "./attack.worker.ts";

const dir = process.env["TASKLARK_BENCH_DIR"];
if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench:hostile)");
process.env["TASKLARK_TEST_TLS_DIR"] = join(dir, "tls");

const at = process.argv.indexOf("--seconds");
const SECONDS = at >= 0 ? Number(process.argv[at + 1]) : 4;
const atRounds = process.argv.indexOf("--rounds");
const ROUNDS = atRounds >= 0 ? Number(process.argv[atRounds + 1]) : 3;
const atProfile = process.argv.indexOf("--cpu-prof");
const PROFILES = atProfile >= 0 ? resolve(process.argv[atProfile + 1] ?? ".") : undefined;
const TYPING_MS = 200;
const GOAL = 1.5;

const ATTACKS: readonly [AttackKind, string][] = [
  ["chain", "chain-and-delete batches of 5,000, back to back"],
  ["slowBody", "200 requests that announce a body and send none"],
  ["slowHeaders", "2,000 connections that start TLS and stall"],
  ["hubFlood", "hub connections of one account, opened in a loop"],
  ["hereFlood", "Here in a loop, 100 at a time"],
];

const ms = (value: number): string => `${value.toFixed(1)} ms`;

/** The CPU ms the process's main thread (the thread of its own id) has spent so far. */
function mainThreadMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/task/${pid}/stat`, "utf8");
  // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th of all.
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

/** Runs `window` and answers, beside its result, the server's main-thread CPU ms per second of it. */
async function busy<T>(pid: number, window: () => Promise<T>): Promise<{ result: T; perSecond: number }> {
  const cpu = mainThreadMs(pid);
  const began = performance.now();
  const result = await window();
  return { result, perSecond: ((mainThreadMs(pid) - cpu) * 1000) / (performance.now() - began) };
}

/** Ann's batches for `seconds`: the ms from sending each to Bob's `changed` of its version. */
async function typing(server: TestServer, tokens: Record<string, string>, id: string, seconds: number) {
  const bob = hubConnection(server.url, () => tokens["bob"] as string);
  const heard = new Map<number, number>();
  const waiting = new Map<number, number>();
  const latencies: number[] = [];
  bob.on("changed", (workspace: string, version: number) => {
    if (workspace !== id) return;
    const sent = waiting.get(version);
    if (sent === undefined) heard.set(version, performance.now());
    else latencies.push(performance.now() - sent);
  });
  await bob.start();
  const until = performance.now() + seconds * 1000;
  for (let n = 0; performance.now() < until; n += 1) {
    const sent = performance.now();
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: tokens["ann"],
      body: { ops: [{ type: "put", id: 1, parentId: null, fields: { text: `typed ${n}` } }] },
    });
    const { version } = answer.body as { version: number };
    const early = heard.get(version);
    if (early !== undefined) latencies.push(early - sent);
    else waiting.set(version, sent);
    await new Promise((wait) => setTimeout(wait, Math.max(0, TYPING_MS - (performance.now() - sent))));
  }
  await new Promise((wait) => setTimeout(wait, 500));
  await bob.stop();
  return latencies;
}

async function startAttack(kind: AttackKind, url: string, token: string, workspace: string) {
  const worker = new Worker(new URL("./attack.worker.mjs", import.meta.url), {
    workerData: { kind, url, token, workspace },
  });
  await new Promise((started) => worker.once("message", started));
  return async (): Promise<number> => {
    const report = new Promise<{ done: number }>((done) => worker.once("message", done));
    worker.postMessage("stop");
    const { done } = await report;
    await worker.terminate();
    return done;
  };
}

function applyTimes(): string[] {
  const lines: string[] = [];
  const caps = { todos: 10_000, depth: 64, chars: 8 * 1024 * 1024 };
  for (const [name, ops] of [
    ["one chain 5,000 deep (refused at the depth cap)", chainAndDelete(5_000)],
    ["5,000 in chains of 64, deleted again (applied)", chainAndDelete(5_000, 64)],
  ] as const) {
    const times: number[] = [];
    // CPU time as well: on a busy machine the clock also counts the time the thread waited for a core.
    const cpuTimes: number[] = [];
    let outcome = "";
    for (let run = 0; run < 20; run += 1) {
      const began = performance.now();
      const cpu = process.cpuUsage();
      const result = applyOpsWithin([], ops as never, caps, { todos: 0, chars: 2 });
      const used = process.cpuUsage(cpu);
      times.push(performance.now() - began);
      cpuTimes.push((used.user + used.system) / 1000);
      outcome = "refused" in result ? `refused at op ${result.refused.at + 1}` : "applied";
    }
    lines.push(
      `  ${name}: median ${ms(percentile(times, 50))} (CPU ${ms(percentile(cpuTimes, 50))}), ` +
        `max ${ms(Math.max(...times))} (${outcome})`,
    );
  }
  return lines;
}

console.log("tasklark-server attack benchmark: Ann types a batch every 200 ms, Bob hears it on the hub");
console.log(
  `each row: ${ROUNDS} rounds of ${SECONDS} s quiet and ${SECONDS} s under the attack, on a fresh server`,
);
console.log("apply time of the chain-and-delete batch of 5,000 (10,000 ops, in process):");
for (const line of applyTimes()) console.log(line);

const rows: string[] = [];
let worst = 0;
for (const [kind, name] of ATTACKS) {
  const server = await startServer({
    settings: { logLevel: "warn", host: "127.0.0.1" },
    ...(PROFILES === undefined
      ? {}
      : { nodeArgs: ["--cpu-prof", `--cpu-prof-dir=${PROFILES}`, `--cpu-prof-name=${kind}.cpuprofile`] }),
  });
  try {
    const tokens: Record<string, string> = {};
    for (const user of ["ann", "bob", "eve"]) tokens[user] = await server.signer.token(user);
    const id = newId();
    const todos = [{ id: 1, text: "typed", done: false, subtodos: [] }];
    await call(server.url, "POST", "/workspaces", {
      token: tokens["ann"],
      body: { id, name: "Team", members: ["bob", "eve"], todos },
    });
    // Eve's own workspace for the batches; Ann's for the moves.
    const eves = newId();
    await call(server.url, "POST", "/workspaces", {
      token: tokens["eve"],
      body: { id: eves, name: "Eve's", members: [], todos: [] },
    });
    await typing(server, tokens, id, 2);
    const calm: number[] = [];
    const attacked: number[] = [];
    let done = 0;
    let calmCpu = 0;
    let attackedCpu = 0;
    const target = kind === "hereFlood" ? id : eves;
    for (let round = 0; round < ROUNDS; round += 1) {
      const quietly = await busy(server.pid, () => typing(server, tokens, id, SECONDS));
      calm.push(...quietly.result);
      calmCpu += quietly.perSecond / ROUNDS;
      const stop = await startAttack(kind, server.url, tokens["eve"] as string, target);
      const underAttack = await busy(server.pid, () => typing(server, tokens, id, SECONDS));
      attacked.push(...underAttack.result);
      attackedCpu += underAttack.perSecond / ROUNDS;
      done += await stop();
    }
    const quiet = percentile(calm, 95);
    const p95 = percentile(attacked, 95);
    const ratio = p95 / quiet;
    worst = Math.max(worst, ratio);
    rows.push(
      `${name.padEnd(52)} quiet p95 ${ms(quiet).padStart(9)}, attacked ${ms(p95).padStart(9)} = ` +
        `${ratio.toFixed(2)}x (${attacked.length} batches; the attacker: ${done}; the server's main thread ` +
        `busy ${calmCpu.toFixed(0)} ms/s quiet, ${attackedCpu.toFixed(0)} ms/s attacked)`,
    );
    console.log(rows.at(-1));
  } finally {
    await server.dispose();
  }
}
console.log(`worst: ${worst.toFixed(2)}x of quiet (goal at most ${GOAL}x)`);
process.exitCode = worst <= GOAL ? 0 : 1;
