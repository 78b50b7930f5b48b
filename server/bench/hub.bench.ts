// The server under load, with hub clients of the official client in shared workspaces of 5 members,
// sending batches of operations over REST with one batch in flight per client, as the sync engine
// sends, and pulling the workspace on every `changed`, as the engine pulls (one pull at a time, once
// more if `changed` came meanwhile). Prints accepted batches per second, the time from a batch to its
// `changed` at each of the other members and to their pull having it, the server's CPU and memory.
// The figures count after a warm-up (--warmup S, 5 s) on the freshly started server. Three scenarios:
//
//   npm run bench [-- throughput] [--seconds N]
//     50 clients in 10 workspaces, each sending one-put batches back to back: what the server's main
//     thread gets through.
//   npm run bench -- members [--seconds N] [--members N] [--pace S] [--heavy N] [--heavy-ops N]
//     200 members in 40 workspaces, each sending a one-put batch every S s on average (2), plus 5 heavy
//     writers (one more member of each of the first 5 workspaces) sending a batch of 50 puts every
//     400 ms, as often as the sync engine flushes. Also prints the data file's growth per 10,000 batches.
//   npm run bench -- limit [--step-seconds N] [--max-members N] [--pace S] ...
//     the members load, then doubled step by step (members, workspaces and heavy writers alike) until
//     the p95 from sending a batch to `changed` at the others passes 100 ms; prints each step and where.
//
//   npm run bench -- scale ...
//     one instance beside three on a Redis bus, step by step (bench/scale.ts says more).
//
// --threads N sets the load threads (default: half the cores); --profile DIR writes the server's CPU
// profiles (node --cpu-prof) there. Reading the busiest load thread's event loop tells whether the
// load side rather than the server is the limit.

import { cpus, loadavg } from "node:os";
import { resolve } from "node:path";
import { TODOS_PER_WORKSPACE, percentile, runLoad } from "./loadRun.ts";
import type { RunFigures, RunPlan, WorkspacePlan } from "./loadRun.ts";
import type { Pace } from "./load.worker.ts";
import { runScale } from "./scale.ts";

const MEMBERS = 5;
const LIMIT_MS = 100;
const ENGINE_FLUSH_MS = 400;

const args = process.argv.slice(2);
const scenario = args[0]?.startsWith("--") === false ? args[0] : "throughput";
function option(name: string, fallback: number): number {
  const at = args.indexOf(`--${name}`);
  if (at < 0) return fallback;
  const value = Number(args[at + 1]);
  if (!Number.isFinite(value) || value <= 0) throw new Error(`--${name} takes a positive number`);
  return value;
}
const profileAt = args.indexOf("--profile");
const profileDir = profileAt < 0 ? undefined : resolve(args[profileAt + 1] ?? ".");
const threads = option("threads", Math.max(1, Math.floor(cpus().length / 2)));

const ms = (value: number) => `${value.toFixed(2)} ms`;
const p95 = (values: readonly number[]) => percentile(values, 95);

function printRun(run: RunFigures): void {
  console.log(
    `accepted batches:          ${run.accepted} (${run.refused} refused, ${run.unanswered} unanswered) in ${run.elapsed.toFixed(2)} s`,
  );
  console.log(`accepted batches/s:        ${(run.accepted / run.elapsed).toFixed(0)}`);
  console.log(
    `answer → changed (others): median ${ms(percentile(run.answerToChanged, 50))}, p95 ${ms(p95(run.answerToChanged))}` +
      ` over ${run.answerToChanged.length} deliveries (${run.missing} missing)`,
  );
  console.log(
    `send → changed (others):   median ${ms(percentile(run.sendToChanged, 50))}, p95 ${ms(p95(run.sendToChanged))}`,
  );
  console.log(
    `send → pulled (others):    median ${ms(percentile(run.sendToPulled, 50))}, p95 ${ms(p95(run.sendToPulled))}` +
      ` (${run.pulls} pulls on changed, ${(run.pulls / run.elapsed).toFixed(0)}/s)`,
  );
  console.log(
    `server CPU:                ${((run.cpu / run.wall) * 100).toFixed(0)}% of one core, ${((run.cpu * 1e6) / run.accepted).toFixed(0)} µs per batch`,
  );
  console.log(
    `load threads:              busiest event loop ${(run.loadUtilisation * 100).toFixed(0)}% busy, delay p99 ${ms(run.loadDelayP99)}`,
  );
  console.log(
    `machine:                   ${cpus().length} cores, load average ${loadavg()[0]?.toFixed(1)} at the end`,
  );
  console.log(`server memory:             RSS ${run.rss.toFixed(0)} MiB, peak ${run.peak.toFixed(0)} MiB`);
}

let failed = false;
const check = (run: RunFigures) => {
  if (run.missing > 0 || run.refused > 0 || run.unanswered > 0) failed = true;
};

/** `members` people in workspaces of 5 at a random pace, plus `heavy` writers in the first workspaces. */
function membersPlan(members: number, heavy: number): WorkspacePlan[] {
  const human: Pace = { kind: "random", meanMs: option("pace", 2) * 1000 };
  const writer: Pace = { kind: "steady", everyMs: ENGINE_FLUSH_MS };
  const heavyOps = Math.min(option("heavy-ops", 50), TODOS_PER_WORKSPACE);
  return Array.from({ length: Math.ceil(members / MEMBERS) }, (_, w) => ({
    members: [
      ...Array.from({ length: Math.min(MEMBERS, members - w * MEMBERS) }, () => ({ pace: human, ops: 1 })),
      ...(w < heavy ? [{ pace: writer, ops: heavyOps }] : []),
    ],
  }));
}

const base = (workspaces: WorkspacePlan[], seconds: number): RunPlan => ({
  workspaces,
  seconds,
  warmup: option("warmup", 5),
  threads,
  maxBatches: 2_000_000,
  ...(profileDir === undefined ? {} : { profileDir }),
});

if (scenario === "throughput") {
  const seconds = option("seconds", 10);
  const flatOut = { pace: { kind: "flat-out" } as const, ops: 1 };
  const workspaces = Array.from({ length: 10 }, () => ({ members: Array(MEMBERS).fill(flatOut) }));
  const plan = { ...base(workspaces, seconds), threads: option("threads", 5), maxBatches: 200_000 };
  const run = await runLoad(plan);
  console.log(
    `tasklark-server benchmark: ${run.clients} hub clients in 10 shared workspaces of ${MEMBERS} members`,
  );
  console.log(
    `  ${TODOS_PER_WORKSPACE} to-dos per workspace; one put per batch; one batch in flight per client; ${option("threads", 5)} load threads; ${seconds} s`,
  );
  printRun(run);
  check(run);
  // The same load on bare https + ws doing the same fan-out (bench/floor.ts), started here.
  const floor = await runLoad({ ...plan, target: "floor" });
  console.log("the floor: bare Node https + ws, the same fan-out and answers, nothing else");
  printRun(floor);
  check(floor);
  const rate = (figures: RunFigures) => figures.accepted / figures.elapsed;
  const perBatch = (figures: RunFigures) => (figures.cpu * 1e6) / figures.accepted;
  console.log(
    `server beside the floor:   ${rate(run).toFixed(0)} / ${rate(floor).toFixed(0)} batches/s = ` +
      `${(rate(run) / rate(floor)).toFixed(2)}x (goal at least 0.7x); CPU per batch ` +
      `${perBatch(run).toFixed(0)} / ${perBatch(floor).toFixed(0)} µs = ${(perBatch(run) / perBatch(floor)).toFixed(2)}x (goal at most 1.5x)`,
  );
} else if (scenario === "members") {
  const seconds = option("seconds", 60);
  const members = option("members", 200);
  const heavy = option("heavy", 5);
  const run = await runLoad(base(membersPlan(members, heavy), seconds));
  console.log(
    `tasklark-server benchmark: ${members} members in ${Math.ceil(members / MEMBERS)} shared workspaces of ${MEMBERS}, ` +
      `plus ${heavy} heavy writers`,
  );
  console.log(
    `  members: one put per batch, every ${option("pace", 2)} s on average; heavy writers: ` +
      `${Math.min(option("heavy-ops", 50), TODOS_PER_WORKSPACE)} puts every ${ENGINE_FLUSH_MS} ms; ${threads} load threads; ${seconds} s`,
  );
  printRun(run);
  console.log(
    `data file growth:          ${((run.dataGrowth / 1024) * (10_000 / (run.accepted + run.warmed))).toFixed(0)} KiB per 10,000 batches` +
      ` (${(run.dataGrowth / 1024).toFixed(0)} KiB over the run)`,
  );
  check(run);
} else if (scenario === "limit") {
  const seconds = option("step-seconds", 20);
  const maxMembers = option("max-members", 12_800);
  const first = option("members", 200);
  const heavyPerMember = option("heavy", 5) / first;
  console.log(
    `tasklark-server limit: members in workspaces of ${MEMBERS} (one put every ${option("pace", 2)} s on average) and ` +
      `heavy writers (${option("heavy", 5)} per ${first} members), doubled until send → changed p95 passes ${LIMIT_MS} ms; ` +
      `${seconds} s a step, ${threads} load threads`,
  );
  console.log(
    "members  heavy  batches/s  changed p50/p95 ms (send→)  pulled p95 ms  pulls/s  server CPU  RSS MiB  load loop busy/p99",
  );
  let found: { members: number; rate: number } | null = null;
  let last: { members: number; rate: number } | null = null;
  for (let members = first; members <= maxMembers && found === null; members *= 2) {
    const heavy = Math.round(members * heavyPerMember);
    let run: RunFigures;
    try {
      run = await runLoad(base(membersPlan(members, heavy), seconds));
    } catch (error) {
      // Past its limit the server may not even let every member connect.
      console.log(
        `${String(members).padStart(7)}  ${String(heavy).padStart(5)}  the run failed: ${(error as Error).message}`,
      );
      found = { members, rate: NaN };
      break;
    }
    const rate = run.accepted / run.elapsed;
    const tail = p95(run.sendToChanged);
    console.log(
      `${String(members).padStart(7)}  ${String(heavy).padStart(5)}  ${rate.toFixed(0).padStart(9)}  ` +
        `${percentile(run.sendToChanged, 50).toFixed(1).padStart(13)} / ${tail.toFixed(1).padEnd(10)}  ` +
        `${p95(run.sendToPulled).toFixed(1).padStart(13)}  ${(run.pulls / run.elapsed).toFixed(0).padStart(7)}  ` +
        `${((run.cpu / run.wall) * 100).toFixed(0).padStart(9)}%  ` +
        `${run.peak.toFixed(0).padStart(7)}  ${(run.loadUtilisation * 100).toFixed(0).padStart(8)}% / ${run.loadDelayP99.toFixed(1)} ms` +
        (run.missing + run.refused + run.unanswered > 0
          ? `  (${run.missing} missing, ${run.refused} refused, ${run.unanswered} unanswered)`
          : ""),
    );
    const past = tail > LIMIT_MS || run.unanswered > 0;
    if (past) found = { members, rate };
    else {
      check(run);
      last = { members, rate };
    }
  }
  const under =
    last === null
      ? ""
      : `; the last step under it: ${last.members} members, ${last.rate.toFixed(0)} batches/s`;
  console.log(
    found === null
      ? `p95 stayed under ${LIMIT_MS} ms up to ${last?.members ?? first} members (raise --max-members or lower --pace)`
      : `p95 passed ${LIMIT_MS} ms at ${found.members} members` +
          (Number.isNaN(found.rate) ? "" : `, ${found.rate.toFixed(0)} batches/s`) +
          under,
  );
  console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]?.toFixed(1)} at the end`);
} else if (scenario === "scale") {
  if (!(await runScale(option))) failed = true;
} else {
  throw new Error(`unknown scenario ${scenario}: throughput, members, limit or scale`);
}
if (failed) process.exitCode = 1;
