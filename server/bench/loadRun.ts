// One run of the benchmark: the built server on a fresh data file, shared workspaces made over REST,
// their members as hub clients in load threads, batches for a while, and the figures of it all.

import { randomBytes } from "node:crypto";
import { readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { fork } from "node:child_process";
import { Worker } from "node:worker_threads";
import { SIGN_IN, startProcess } from "../tests/support/server.ts";
import type { ServerProcess } from "../tests/support/server.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "../tests/support/tokens.ts";
import { call } from "../tests/support/client.ts";
import type { LoadClient, LoadResult, Pace } from "./load.worker.ts";

export const TODOS_PER_WORKSPACE = 100;

export interface WorkspacePlan {
  /** One pace per member; the first member owns the workspace. */
  readonly members: readonly { readonly pace: Pace; readonly ops: number }[];
}

export interface RunPlan {
  readonly workspaces: readonly WorkspacePlan[];
  readonly seconds: number;
  /** Seconds of load before the figures count. */
  readonly warmup: number;
  readonly threads: number;
  /** Upper bound on batches, whatever the speed: the run always ends by itself. */
  readonly maxBatches: number;
  /** A folder for the server's CPU profiles (node --cpu-prof), if wanted. */
  readonly profileDir?: string;
  /** The process under load: the server, or the bare fan-out floor (bench/floor.ts). */
  readonly target?: "server" | "floor";
  /** Server instances on the one data file, each member of a workspace on another (default 1). */
  readonly instances?: number;
  /** Settings every instance gets beyond the bench's own (the bus, say). */
  readonly settings?: Record<string, unknown>;
  /** The load in processes of its own rather than threads of this one. */
  readonly processes?: boolean;
}

/** A load thread or a load process, as the run talks to it. */
interface Load {
  postMessage(message: unknown): void;
  once(event: "message" | "error", listener: (value: unknown) => void): unknown;
  terminate(): Promise<unknown>;
}

function loadProcess(dir: string, index: number, data: unknown): Load {
  const file = join(dir, `load-${index}.json`);
  writeFileSync(file, JSON.stringify(data));
  const child = fork(new URL("./load.worker.ts", import.meta.url).pathname, [file], {
    execArgv: ["--import", "tsx"],
    stdio: ["ignore", "inherit", "inherit", "ipc"],
  });
  return {
    postMessage: (message) => child.send(message as object),
    once: (event, listener) => child.once(event, listener),
    terminate: async () => {
      if (child.exitCode === null) child.kill("SIGKILL");
    },
  };
}

export interface RunFigures {
  readonly clients: number;
  readonly accepted: number;
  /** Batches of the warm-up (the data file's growth counts them). */
  readonly warmed: number;
  readonly refused: number;
  readonly unanswered: number;
  readonly missing: number;
  readonly elapsed: number;
  readonly answerToChanged: readonly number[];
  readonly sendToChanged: readonly number[];
  readonly sendToPulled: readonly number[];
  readonly pulls: number;
  /** Server CPU seconds during the load, and the load's wall-clock seconds to its last delivery. */
  readonly cpu: number;
  readonly wall: number;
  /** MiB at the end of the load, and the highest. */
  readonly rss: number;
  readonly peak: number;
  /** Bytes the data file (with its WAL) grew by over the load, measured after clean shutdowns. */
  readonly dataGrowth: number;
  /** The busiest load thread's event loop: its utilisation and its p99 delay (ms). */
  readonly loadUtilisation: number;
  readonly loadDelayP99: number;
}

export const percentile = (values: readonly number[], p: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
};

function benchDir(): string {
  const dir = process.env["TASKLARK_BENCH_DIR"];
  if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench)");
  return dir;
}

/** CPU seconds a process has used. */
function cpuSeconds(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.split(" ") ?? [];
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

function memory(pid: number): { rss: number; peak: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key: string) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? NaN);
  return { rss: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
}

const fileSize = (path: string): number => {
  try {
    return statSync(path).size;
  } catch {
    return 0;
  }
};

let runs = 0;

export async function runLoad(plan: RunPlan): Promise<RunFigures> {
  const dir = benchDir();
  runs += 1;
  const dataFile = join(dir, `bench-${runs}.sqlite`);
  const dataSize = () => fileSize(dataFile) + fileSize(`${dataFile}-wal`);
  const signer = await makeSigner();
  const floor = plan.target === "floor";
  const configFile = join(dir, "config.json");
  const hubKeyFile = join(dir, "hub.key");
  writeFileSync(hubKeyFile, randomBytes(48).toString("base64"), { mode: 0o600 });
  const instances = floor ? 1 : (plan.instances ?? 1);
  writeFileSync(
    configFile,
    JSON.stringify({
      port: 0,
      tlsCert: join(dir, "tls/server.crt"),
      tlsKey: join(dir, "tls/server.key"),
      dataFile,
      issuer: ISSUER,
      audience: AUDIENCE,
      jwks: signer.writeJwks(dir),
      group: GROUP,
      signIn: SIGN_IN,
      hubKeyFile,
      logLevel: "warn",
      ...plan.settings,
    }),
  );
  const profile = plan.profileDir === undefined ? [] : ["--cpu-prof", `--cpu-prof-dir=${plan.profileDir}`];
  const start = (nodeArgs: readonly string[] = []) =>
    floor
      ? startProcess(
          [join(dir, "tls/server.crt"), join(dir, "tls/server.key")],
          {},
          ["--import", "tsx", ...nodeArgs],
          new URL("./floor.ts", import.meta.url).pathname,
        )
      : startProcess(["--config", configFile], {}, nodeArgs);

  const startAll = (nodeArgs: readonly string[] = []) =>
    Promise.all(Array.from({ length: instances }, () => start(nodeArgs)));
  const stopAll = (all: readonly ServerProcess[]) => Promise.all(all.map((one) => one.stop()));
  let servers: ServerProcess[] = await startAll(floor ? profile : []);
  const server = (): ServerProcess => servers[0] as ServerProcess;
  const workspaceClients: (LoadClient & { instance: number })[][] = [];
  // Made a few at a time: the setup is not what is measured.
  const made = plan.workspaces.map(async (workspace, w) => {
    const users = workspace.members.map((_, m) => `user-${runs}-${w}-${m}`);
    const tokens = await Promise.all(users.map((user) => signer.token(user)));
    const id = crypto.randomUUID();
    const todos = Array.from({ length: TODOS_PER_WORKSPACE }, (_, n) => ({
      id: w * 1000 + n + 1,
      text: `To-do ${n} with a few words of text #tag`,
      done: n % 3 === 0,
      subtodos: [],
    }));
    return { w, users, tokens, id, todos };
  });
  for (let from = 0; from < made.length; from += 20) {
    await Promise.all(
      made.slice(from, from + 20).map(async (ready) => {
        const { w, users, tokens, id, todos } = await ready;
        const answer = await call(server().url, "POST", "/workspaces", {
          token: tokens[0] as string,
          body: { id, name: `Workspace ${w}`, members: users.slice(1), todos },
        });
        if (answer.status !== 200) throw new Error(`create: ${answer.status} ${JSON.stringify(answer.body)}`);
        workspaceClients[w] = (plan.workspaces[w]?.members ?? []).map(({ pace, ops }, m) => ({
          user: users[m] as string,
          token: tokens[m] as string,
          workspace: id,
          // Each member starts at a to-do of its own; a writer of more takes the ones after it.
          todos: Array.from({ length: ops }, (_, k) => w * 1000 + ((m + k) % TODOS_PER_WORKSPACE) + 1),
          pace,
          instance: (w + m) % instances,
        }));
      }),
    );
  }
  // The data file's size after a clean shutdown, before and after the load (the floor keeps none).
  if (!floor) await stopAll(servers);
  const sizeBefore = dataSize();
  if (!floor) servers = await startAll(profile);
  const pids = servers.map((one) => one.pid);
  const cpuOfAll = () => pids.reduce((total, pid) => total + cpuSeconds(pid), 0);

  // Whole workspaces per thread, so that the clients' side is not what limits.
  const threads = Math.min(plan.threads, workspaceClients.length);
  const perThread = Math.ceil(workspaceClients.length / threads);
  const workers: Load[] = Array.from({ length: threads }, (_, t) => {
    const mine = workspaceClients
      .slice(t * perThread, (t + 1) * perThread)
      .flat()
      .map(({ instance, ...client }) => ({ ...client, url: servers[instance]?.url }));
    const data = { url: server().url, clients: mine, maxBatches: Math.ceil(plan.maxBatches / threads) };
    return plan.processes === true
      ? loadProcess(dir, t, data)
      : (new Worker(new URL("./load.worker.mjs", import.meta.url), { workerData: data }) as Load);
  });
  const next = (worker: Load) =>
    new Promise<unknown>((resolve, reject) => {
      worker.once("message", resolve);
      worker.once("error", reject);
    });
  const abandon = async (error: unknown): Promise<never> => {
    await Promise.all(workers.map((worker) => worker.terminate()));
    await stopAll(servers);
    throw error;
  };
  await Promise.all(workers.map(next)).catch(abandon);

  const results = workers.map((worker) => next(worker) as Promise<LoadResult>);
  for (const worker of workers) worker.postMessage({ seconds: plan.seconds, warmup: plan.warmup });
  await new Promise((resolve) => setTimeout(resolve, plan.warmup * 1000));
  const cpuAtStart = cpuOfAll();
  const began = performance.now();
  const done = await Promise.all(results).catch(abandon);
  // Rates over the sending; CPU over the whole run, the last deliveries too.
  const elapsed = Math.max(...done.map((result) => result.sending));
  const cpu = cpuOfAll() - cpuAtStart;
  const wall = (performance.now() - began) / 1000;
  const mems = pids.map(memory);
  const mem = {
    rss: mems.reduce((total, one) => total + one.rss, 0),
    peak: mems.reduce((total, one) => total + one.peak, 0),
  };
  await Promise.all(workers.map((worker) => worker.terminate()));
  await stopAll(servers);
  const dataGrowth = dataSize() - sizeBefore;
  for (const suffix of ["", "-wal", "-shm"]) rmSync(dataFile + suffix, { force: true });

  const sum = (key: "accepted" | "warmed" | "refused" | "unanswered" | "missing" | "pulls") =>
    done.reduce((total, result) => total + result[key], 0);
  return {
    clients: workspaceClients.flat().length,
    accepted: sum("accepted"),
    warmed: sum("warmed"),
    refused: sum("refused"),
    unanswered: sum("unanswered"),
    missing: sum("missing"),
    elapsed,
    answerToChanged: done.flatMap((result) => result.answerToChanged),
    sendToChanged: done.flatMap((result) => result.sendToChanged),
    sendToPulled: done.flatMap((result) => result.sendToPulled),
    pulls: sum("pulls"),
    cpu,
    wall,
    rss: mem.rss,
    peak: mem.peak,
    dataGrowth,
    loadUtilisation: Math.max(...done.map((result) => result.utilisation)),
    loadDelayP99: Math.max(...done.map((result) => result.loopDelayP99)),
  };
}
