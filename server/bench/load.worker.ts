// One load thread (or process) of the benchmark: the hub clients of a few workspaces, each sending batches
// one after another. All members of a workspace live in the same thread, so their times share one clock.

import { readFileSync } from "node:fs";
import { parentPort, workerData } from "node:worker_threads";
import { monitorEventLoopDelay, performance } from "node:perf_hooks";
import { call, hubConnection } from "../tests/support/client.ts";

/** When a client sends: back to back, or on a schedule (one batch in flight either way). */
export type Pace =
  | { readonly kind: "flat-out" }
  /** Random gaps of `meanMs` on average (a person typing now and then). */
  | { readonly kind: "random"; readonly meanMs: number }
  /** A batch every `everyMs` (as often as the sync engine flushes). */
  | { readonly kind: "steady"; readonly everyMs: number };

export interface LoadClient {
  readonly user: string;
  readonly token: string;
  readonly workspace: string;
  /** The to-dos each batch puts a new text on, one operation each. */
  readonly todos: readonly number[];
  readonly pace: Pace;
  /** The instance this client talks to, when not the run's one server. */
  readonly url?: string;
}

export interface LoadResult {
  readonly accepted: number;
  /** Batches accepted during the warm-up, which no figure but the data file's growth counts. */
  readonly warmed: number;
  readonly refused: number;
  /** Batches whose request failed without an answer (the server past its limit). */
  readonly unanswered: number;
  /** ms from a batch's answer at its sender to `changed` at each other member. */
  readonly answerToChanged: number[];
  /** ms from sending a batch to `changed` at each other member. */
  readonly sendToChanged: number[];
  /** ms from sending a batch to each other member having it (its pull on `changed` answered). */
  readonly sendToPulled: number[];
  /** Pulls the members made on `changed`, as the page's engine does. */
  pulls: number;
  missing: number;
  /** Seconds from the start to the last answer. */
  readonly sending: number;
  /** Share of the sending time this thread's event loop was busy (near 1: the load side limits). */
  readonly utilisation: number;
  /** p99 of this thread's event loop delay, ms. */
  readonly loopDelayP99: number;
}

interface Answer {
  readonly sender: LoadClient;
  readonly version: number;
  readonly sent: number;
  readonly answered: number;
}

interface LoadData {
  url: string;
  clients: LoadClient[];
  maxBatches: number;
}

/** The thread's port, or in a process of its own its IPC channel (its data in the file it is given). */
interface Port {
  postMessage(message: unknown): void;
  once(event: "message", listener: (message: never) => void): unknown;
}
const port: Port | null =
  (parentPort as Port | null) ??
  (process.send === undefined
    ? null
    : {
        postMessage: (message) => process.send?.(message),
        once: (event, listener) => process.once(event, listener as (message: unknown) => void),
      });
if (port === null) throw new Error("a worker thread or a child process");
const data = (
  parentPort === null ? JSON.parse(readFileSync(process.argv[2] ?? "", "utf8")) : workerData
) as LoadData;
const { clients, maxBatches } = data;
const urlOf = (client: LoadClient): string => client.url ?? data.url;

/** What one member heard: each `changed` and the versions it came to hold, in order. */
interface Heard {
  readonly changed: number[];
  /**
   * Per pull, and per answer to its own batch: the version it brought, when, and the first `changed`
   * it served.
   */
  readonly pulled: { version: number; at: number; firstChanged: number }[];
  /** The newest version this member holds, and whether a batch of its own is in flight. */
  held: number;
  sending: boolean;
  /** The newest version announced while its batch was in flight. */
  announced: number;
}
const heard = new Map<LoadClient, Heard>(
  clients.map((client) => [client, { changed: [], pulled: [], held: 0, sending: false, announced: 0 }]),
);
let pulls = 0;
const pullers = new Map<LoadClient, () => void>();

/** A pull on `changed` as the engine makes it: one at a time, once more if `changed` came meanwhile. */
function puller(client: LoadClient): () => void {
  const mine = heard.get(client) as Heard;
  let running = false;
  let again = false;
  let served = 0;
  const pull = async (): Promise<void> => {
    running = true;
    do {
      again = false;
      const firstChanged = served;
      served = mine.changed.length;
      pulls += 1;
      // A server past its limit may not answer at all: the engine would pull again on the next `changed`.
      const answer = await call(urlOf(client), "GET", `/workspaces/${client.workspace}`, {
        token: client.token,
      }).catch(() => null);
      if (answer?.status === 200) {
        const version = (answer.body as { version: number }).version;
        mine.pulled.push({ version, at: performance.now(), firstChanged });
        mine.held = Math.max(mine.held, version);
      }
    } while (again);
    running = false;
  };
  return () => {
    if (running) again = true;
    else void pull();
  };
}

const hubs = await Promise.all(
  clients.map(async (client) => {
    const hub = hubConnection(urlOf(client), () => client.token);
    const pull = puller(client);
    const mine = heard.get(client) as Heard;
    // As the engine does: only a version it lacks is fetched, and one announced while its own batch is
    // in flight once the answer is in and did not bring it.
    hub.on("changed", (id: string, version: number) => {
      if (id !== client.workspace) return;
      mine.changed.push(performance.now());
      if (version <= mine.held) return;
      if (mine.sending) mine.announced = Math.max(mine.announced, version);
      else pull();
    });
    pullers.set(client, pull);
    await hub.start();
    return hub;
  }),
);
port.postMessage({ ready: true });

const { seconds, warmup } = await new Promise<{ seconds: number; warmup: number }>((resolve) =>
  port.once("message", resolve),
);
const answers = new Map<string, Answer[]>();
let accepted = 0;
let warmed = 0;
let refused = 0;
let unanswered = 0;
const delay = monitorEventLoopDelay({ resolution: 1 });
// The figures count from the end of the warm-up: a freshly started server compiles its code and
// fills its caches in its first seconds, which is not how it runs.
const measureFrom = performance.now() + warmup * 1000;
const end = measureFrom + seconds * 1000;
let busyAtStart = performance.eventLoopUtilization();
let pullsAtStart = 0;
setTimeout(() => {
  busyAtStart = performance.eventLoopUtilization();
  pullsAtStart = pulls;
  delay.enable();
}, warmup * 1000);
const sleepUntil = (at: number) =>
  new Promise((resolve) => setTimeout(resolve, Math.max(0, at - performance.now())));
const gap = (pace: Pace): number => {
  if (pace.kind === "random") return -Math.log(1 - Math.random()) * pace.meanMs;
  return pace.kind === "steady" ? pace.everyMs : 0;
};

await Promise.all(
  clients.map(async (client) => {
    let n = 0;
    // Paced clients start at a random point of their first gap, so they do not send in step.
    let due = performance.now() + Math.random() * gap(client.pace);
    while (accepted < maxBatches) {
      if (client.pace.kind !== "flat-out") await sleepUntil(Math.min(due, end));
      if (performance.now() >= end) break;
      n += 1;
      const sent = performance.now();
      const mine = heard.get(client) as Heard;
      mine.sending = true;
      const answer = await call(urlOf(client), "POST", `/workspaces/${client.workspace}/ops`, {
        token: client.token,
        body: {
          ops: client.todos.map((id) => ({
            type: "put",
            id,
            parentId: null,
            fields: { text: `edit ${n} by ${client.user}` },
          })),
        },
      }).catch(() => null);
      const answered = performance.now();
      mine.sending = false;
      if (answer?.status === 200) {
        const version = (answer.body as { version: number }).version;
        mine.held = Math.max(mine.held, version);
        mine.pulled.push({ version, at: answered, firstChanged: mine.changed.length });
      }
      if (mine.announced > mine.held) pullers.get(client)?.();
      mine.announced = 0;
      // A batch due while the last was in flight goes as soon as its answer is in, as the engine sends.
      due = Math.max(due + gap(client.pace), answered);
      if (sent < measureFrom) {
        if (answer?.status === 200) warmed += 1;
        continue;
      }
      if (answer === null) {
        unanswered += 1;
        continue;
      }
      if (answer.status !== 200) {
        refused += 1;
        continue;
      }
      accepted += 1;
      const list = answers.get(client.workspace) ?? [];
      list.push({ sender: client, version: (answer.body as { version: number }).version, sent, answered });
      answers.set(client.workspace, list);
    }
  }),
);
const sending = (performance.now() - measureFrom) / 1000;
const utilisation = performance.eventLoopUtilization(busyAtStart).utilization;
delay.disable();

// Every member gets every change of its workspace; wait for the last ones, within a bound.
const newest = new Map<string, number>();
for (const [workspace, list] of answers)
  newest.set(workspace, Math.max(...list.map((answer) => answer.version)));
const seen = (client: LoadClient) => heard.get(client)?.pulled.at(-1)?.version ?? 0;
const caughtUp = () => clients.every((client) => seen(client) >= (newest.get(client.workspace) ?? 0));
const deadline = performance.now() + 10_000;
while (!caughtUp() && performance.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));

const result: LoadResult = {
  accepted,
  warmed,
  refused,
  unanswered,
  answerToChanged: [],
  sendToChanged: [],
  sendToPulled: [],
  pulls: pulls - pullsAtStart,
  missing: 0,
  sending,
  utilisation,
  loopDelayP99: delay.percentile(99) / 1e6,
};
for (const [workspace, list] of answers) {
  const members = clients.filter((client) => client.workspace === workspace);
  for (const answer of list) {
    for (const member of members) {
      if (member === answer.sender) continue;
      // The first pull that found this version, and the first `changed` after the send that it served:
      // the server may tell several changes with one `changed`.
      const mine = heard.get(member) as Heard;
      const pull = mine.pulled.find((entry) => entry.version >= answer.version);
      // A member may have had the version from the answer to a batch of its own before any `changed`.
      const told =
        pull === undefined
          ? undefined
          : (mine.changed.slice(pull.firstChanged).find((at) => at >= answer.sent) ??
            mine.changed.find((at) => at >= answer.sent));
      if (pull === undefined || told === undefined) {
        result.missing += 1;
        continue;
      }
      result.answerToChanged.push(told - answer.answered);
      result.sendToChanged.push(told - answer.sent);
      result.sendToPulled.push(pull.at - answer.sent);
    }
  }
}
await Promise.all(hubs.map((hub) => hub.stop()));
port.postMessage(result);
if (parentPort === null) process.disconnect();
