// The data file's disk full (or read-only, every other cycle where the immutable flag can be set) again
// and again under load (tests/support/fileSize.ts): 9 writers in 3 shared workspaces send batches one
// after another; each cycle makes the file unwritable, waits until every writer has been refused (5xx),
// checks that every workspace reads as its last answered batch left it, then makes the file writable and
// waits until every refused batch has gone through. At the end the server is killed: the file must be
// whole and hold what was answered last.
//
//   npm run bench:disk-full [-- --cycles N]

import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { isDeepStrictEqual } from "node:util";
import Database from "better-sqlite3";
import { call } from "../tests/support/client.ts";
import { FULL, canSetImmutable, limitFileSize, setImmutable } from "../tests/support/fileSize.ts";
import { startServer } from "../tests/support/server.ts";

const cyclesArg = process.argv.indexOf("--cycles");
const CYCLES = cyclesArg > 0 ? Number(process.argv[cyclesArg + 1]) : 10;
const dir = process.env["TASKLARK_BENCH_DIR"];
if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench:disk-full)");
process.env["TASKLARK_TEST_TLS_DIR"] = join(dir, "tls");

interface Snapshot {
  readonly version: number;
}

let server = await startServer({ settings: { logLevel: "error" } });
const workspaces: { id: string; last: Snapshot }[] = [];
const writers: { token: string; workspace: (typeof workspaces)[number]; todo: number }[] = [];
for (let w = 0; w < 3; w += 1) {
  const users = [0, 1, 2].map((m) => `user-${w}-${m}`);
  const tokens = await Promise.all(users.map((user) => server.signer.token(user)));
  const id = crypto.randomUUID();
  const made = await call(server.url, "POST", "/workspaces", {
    token: tokens[0] as string,
    body: { id, name: `W${w}`, members: users.slice(1), todos: [] },
  });
  if (made.status !== 200) throw new Error(`create: ${made.status}`);
  const workspace = { id, last: made.body as Snapshot };
  workspaces.push(workspace);
  tokens.forEach((token, m) => writers.push({ token, workspace, todo: w * 100_000 + m * 10_000 }));
}

const tokenOf = (workspace: (typeof workspaces)[number]): string =>
  writers.find((writer) => writer.workspace === workspace)?.token ?? "";

let answered = 0;
let refused = 0;
const problems: string[] = [];
/** Writers refused since the disk filled; each waits for room before it sends its batch again. */
let refusedWriters = new Set<number>();
let onRefused: (() => void) | null = null;
let onAnswered: (() => void) | null = null;
let room: Promise<void> = Promise.resolve();
let makeRoom: () => void = () => {};
let running = true;

async function write(at: number): Promise<void> {
  const writer = writers[at];
  if (writer === undefined) return;
  while (running) {
    writer.todo += 1;
    const body = {
      ops: [{ type: "put", id: writer.todo, parentId: null, new: true, fields: { text: "x".repeat(100) } }],
    };
    for (;;) {
      const answer = await call(server.url, "POST", `/workspaces/${writer.workspace.id}/ops`, {
        token: writer.token,
        body,
      });
      if (answer.status === 200) {
        answered += 1;
        refusedWriters.delete(at);
        onAnswered?.();
        const snapshot = answer.body as Snapshot;
        if (writer.workspace.last.version < snapshot.version) writer.workspace.last = snapshot;
        break;
      }
      if (answer.status < 500)
        throw new Error(`writer ${at}: ${answer.status} ${JSON.stringify(answer.body)}`);
      refused += 1;
      refusedWriters.add(at);
      onRefused?.();
      await room;
    }
  }
}

const immutable = canSetImmutable();
const started = performance.now();
const loops = writers.map((_, at) => write(at));
for (let cycle = 0; cycle < CYCLES; cycle += 1) {
  room = new Promise((done) => (makeRoom = done));
  refusedWriters = new Set();
  const allRefused = new Promise<void>((done) => {
    onRefused = () => refusedWriters.size === writers.length && done();
  });
  const readOnly = immutable && cycle % 2 === 1;
  if (readOnly) setImmutable(server.dir, true);
  else limitFileSize(server.pid, FULL);
  await allRefused;
  onRefused = null;
  for (const workspace of workspaces) {
    const read = await call(server.url, "GET", `/workspaces/${workspace.id}`, { token: tokenOf(workspace) });
    if (!isDeepStrictEqual(read.body, workspace.last)) {
      const version = (read.body as Snapshot).version;
      problems.push(
        `cycle ${cycle + 1}: ${workspace.id} reads version ${version}, answered ${workspace.last.version}`,
      );
    }
  }
  // Room again: every refused batch goes through, and some more after them.
  const mark = answered + 100;
  const through = new Promise<void>((done) => {
    onAnswered = () => refusedWriters.size === 0 && answered >= mark && done();
  });
  if (readOnly) setImmutable(server.dir, false);
  else limitFileSize(server.pid, "unlimited");
  makeRoom();
  await through;
  onAnswered = null;
}
running = false;
await Promise.all(loops);
const seconds = (performance.now() - started) / 1000;

await server.kill();
const check = new Database(join(server.dir, "data.sqlite"));
const integrity = check.pragma("integrity_check", { simple: true });
check.close();
if (integrity !== "ok") problems.push(`integrity_check: ${String(integrity)}`);
server = await server.restart();
for (const workspace of workspaces) {
  const read = await call(server.url, "GET", `/workspaces/${workspace.id}`, { token: tokenOf(workspace) });
  if (!isDeepStrictEqual(read.body, workspace.last)) problems.push(`after the kill: ${workspace.id} differs`);
}
await server.dispose();

for (const problem of problems) console.log(problem);
console.log(
  `disk full: ${CYCLES} cycles (${immutable ? "every other one read-only" : "all full"}), ${writers.length} writers in ${workspaces.length} workspaces, ` +
    `${answered} batches answered, ${refused} refused with 5xx, ${problems.length} problems, ${seconds.toFixed(1)} s`,
);
process.exitCode = problems.length === 0 ? 0 : 1;
