// The server under load: 50 hub clients (the official client) in 10 shared workspaces of 5 members,
// each sending batches of operations over REST as fast as answers come back (one batch in flight per
// client, as the sync engine sends). Prints accepted batches per second, the time from a batch's answer
// to its `changed` at each of the other members, and the server's memory.
//
//   npm run bench [-- --seconds N]

import { readFileSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startProcess } from "../tests/support/server.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "../tests/support/tokens.ts";
import { Worker } from "node:worker_threads";
import { call } from "../tests/support/client.ts";
import type { LoadClient, LoadResult } from "./load.worker.ts";

const WORKSPACES = 10;
const MEMBERS = 5;
const TODOS_PER_WORKSPACE = 100;
const secondsArg = process.argv.indexOf("--seconds");
const SECONDS = secondsArg > 0 ? Number(process.argv[secondsArg + 1]) : 10;
/** Upper bound on batches, whatever the speed: the run always ends by itself. */
const MAX_BATCHES = 200_000;
const THREADS = 5;

const dir = process.env["TASKLARK_BENCH_DIR"];
if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench)");

const signer = await makeSigner();
writeFileSync(
  join(dir, "config.json"),
  JSON.stringify({
    port: 0,
    tlsCert: join(dir, "tls/server.crt"),
    tlsKey: join(dir, "tls/server.key"),
    dataFile: join(dir, "bench.sqlite"),
    issuer: ISSUER,
    audience: AUDIENCE,
    jwks: signer.writeJwks(dir),
    group: GROUP,
    signIn: { tenantId: "t", clientId: "c", scope: "s" },
    logLevel: "warn",
  }),
);
const server = await startProcess(["--config", join(dir, "config.json")]);
const pid = server.pid;

/** CPU seconds the server process has used. */
function cpuSeconds(): number {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.split(" ") ?? [];
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

function memory(): { rss: number; peak: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key: string) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? NaN);
  return { rss: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
}

const clients: LoadClient[] = [];
for (let w = 0; w < WORKSPACES; w += 1) {
  const users = Array.from({ length: MEMBERS }, (_, m) => `user-${w}-${m}`);
  const tokens = await Promise.all(users.map((user) => signer.token(user)));
  const id = crypto.randomUUID();
  const todos = Array.from({ length: TODOS_PER_WORKSPACE }, (_, n) => ({
    id: w * 1000 + n + 1,
    text: `To-do ${n} with a few words of text #tag`,
    done: n % 3 === 0,
    subtodos: [],
  }));
  const made = await call(server.url, "POST", "/workspaces", {
    token: tokens[0] as string,
    body: { id, name: `Workspace ${w}`, members: users.slice(1), todos },
  });
  if (made.status !== 200) throw new Error(`create: ${made.status}`);
  users.forEach((user, m) =>
    clients.push({ user, token: tokens[m] as string, workspace: id, todo: w * 1000 + m + 1 }),
  );
}

// The load runs in threads of its own (whole workspaces each), so the clients' side is not what limits.
const perThread = Math.ceil(WORKSPACES / THREADS) * MEMBERS;
const workers = Array.from({ length: THREADS }, (_, t) => {
  const mine = clients.slice(t * perThread, (t + 1) * perThread);
  return new Worker(new URL("./load.worker.mjs", import.meta.url), {
    workerData: { url: server.url, clients: mine, maxBatches: Math.ceil(MAX_BATCHES / THREADS) },
  });
});
const next = (worker: Worker) =>
  new Promise<unknown>((resolve, reject) => {
    worker.once("message", resolve);
    worker.once("error", reject);
  });
await Promise.all(workers.map(next));

const cpuAtStart = cpuSeconds();
const start = performance.now();
const results = workers.map((worker) => next(worker) as Promise<LoadResult>);
for (const worker of workers) worker.postMessage({ seconds: SECONDS });
const done = await Promise.all(results);
const elapsed = (performance.now() - start) / 1000;
const cpu = cpuSeconds() - cpuAtStart;
const mem = memory();
await Promise.all(workers.map((worker) => worker.terminate()));

const accepted = done.reduce((sum, result) => sum + result.accepted, 0);
const refused = done.reduce((sum, result) => sum + result.refused, 0);
const missing = done.reduce((sum, result) => sum + result.missing, 0);
const answerToChanged = done.flatMap((result) => result.answerToChanged);
const sendToChanged = done.flatMap((result) => result.sendToChanged);

const percentile = (values: number[], p: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
};
const ms = (value: number) => `${value.toFixed(2)} ms`;

console.log(
  `tasklark-server benchmark: ${clients.length} hub clients in ${WORKSPACES} shared workspaces of ${MEMBERS} members`,
);
console.log(
  `  ${TODOS_PER_WORKSPACE} to-dos per workspace; one put per batch; one batch in flight per client; ${THREADS} load threads; ${SECONDS} s`,
);
console.log(`accepted batches:          ${accepted} (${refused} refused) in ${elapsed.toFixed(2)} s`);
console.log(`accepted batches/s:        ${(accepted / elapsed).toFixed(0)}`);
console.log(
  `answer → changed (others): median ${ms(percentile(answerToChanged, 50))}, p95 ${ms(percentile(answerToChanged, 95))}` +
    ` over ${answerToChanged.length} deliveries (${missing} missing)`,
);
console.log(
  `send → changed (others):   median ${ms(percentile(sendToChanged, 50))}, p95 ${ms(percentile(sendToChanged, 95))}`,
);
console.log(
  `server CPU:                ${((cpu / elapsed) * 100).toFixed(0)}% of one core, ${((cpu * 1e6) / accepted).toFixed(0)} µs per batch`,
);
console.log(
  `machine:                   ${cpus().length} cores, load average ${loadavg()[0]?.toFixed(1)} at the end`,
);
console.log(`server memory:             RSS ${mem.rss.toFixed(0)} MiB, peak ${mem.peak.toFixed(0)} MiB`);

await server.stop();
if (missing > 0 || refused > 0) process.exitCode = 1;
