// One load thread of the benchmark: the hub clients of a few workspaces, each sending batches one after
// another. All members of a workspace live in the same thread, so their times share one clock.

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
}

export interface LoadResult {
  readonly accepted: number;
  readonly refused: number;
  /** ms from a batch's answer at its sender to `changed` at each other member. */
  readonly answerToChanged: number[];
  /** ms from sending a batch to `changed` at each other member. */
  readonly sendToChanged: number[];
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

const { url, clients, maxBatches } = workerData as { url: string; clients: LoadClient[]; maxBatches: number };
const port = parentPort;
if (port === null) throw new Error("a worker thread");

const arrivals = new Map<LoadClient, number[]>(clients.map((client) => [client, []]));
const hubs = await Promise.all(
  clients.map(async (client) => {
    const hub = hubConnection(url, () => client.token);
    hub.on("changed", (id: string) => {
      if (id === client.workspace) arrivals.get(client)?.push(performance.now());
    });
    await hub.start();
    return hub;
  }),
);
port.postMessage({ ready: true });

const { seconds } = await new Promise<{ seconds: number }>((resolve) => port.once("message", resolve));
const answers = new Map<string, Answer[]>();
let accepted = 0;
let refused = 0;
const delay = monitorEventLoopDelay({ resolution: 1 });
delay.enable();
const busyAtStart = performance.eventLoopUtilization();
const end = performance.now() + seconds * 1000;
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
      const answer = await call(url, "POST", `/workspaces/${client.workspace}/ops`, {
        token: client.token,
        body: {
          ops: client.todos.map((id) => ({
            type: "put",
            id,
            parentId: null,
            fields: { text: `edit ${n} by ${client.user}` },
          })),
        },
      });
      const answered = performance.now();
      // A batch due while the last was in flight goes as soon as its answer is in, as the engine sends.
      due = Math.max(due + gap(client.pace), answered);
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
const sending = (performance.now() - (end - seconds * 1000)) / 1000;
const utilisation = performance.eventLoopUtilization(busyAtStart).utilization;
delay.disable();

// Every member hears every change of its workspace; wait for the last ones, within a bound.
const heard = () =>
  clients.every(
    (client) => (arrivals.get(client)?.length ?? 0) >= (answers.get(client.workspace)?.length ?? 0),
  );
const deadline = performance.now() + 10_000;
while (!heard() && performance.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));

const result: LoadResult = {
  accepted,
  refused,
  answerToChanged: [],
  sendToChanged: [],
  missing: 0,
  sending,
  utilisation,
  loopDelayP99: delay.percentile(99) / 1e6,
};
for (const [workspace, list] of answers) {
  // The k-th change of a workspace (by version) is the k-th `changed` each member heard for it.
  const ordered = [...list].sort((a, b) => a.version - b.version);
  const members = clients.filter((client) => client.workspace === workspace);
  ordered.forEach((answer, k) => {
    for (const member of members) {
      if (member === answer.sender) continue;
      const arrived = arrivals.get(member)?.[k];
      if (arrived === undefined) {
        result.missing += 1;
        continue;
      }
      result.answerToChanged.push(arrived - answer.answered);
      result.sendToChanged.push(arrived - answer.sent);
    }
  });
}
await Promise.all(hubs.map((hub) => hub.stop()));
port.postMessage(result);
