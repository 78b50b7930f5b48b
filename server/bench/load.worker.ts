// One load thread of the benchmark: the hub clients of a few workspaces, each sending batches one after
// another. All members of a workspace live in the same thread, so their times share one clock.

import { parentPort, workerData } from "node:worker_threads";
import { performance } from "node:perf_hooks";
import { call, hubConnection } from "../tests/support/client.ts";

export interface LoadClient {
  readonly user: string;
  readonly token: string;
  readonly workspace: string;
  readonly todo: number;
}

export interface LoadResult {
  readonly accepted: number;
  readonly refused: number;
  /** ms from a batch's answer at its sender to `changed` at each other member. */
  readonly answerToChanged: number[];
  /** ms from sending a batch to `changed` at each other member. */
  readonly sendToChanged: number[];
  missing: number;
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
const end = performance.now() + seconds * 1000;
await Promise.all(
  clients.map(async (client) => {
    let n = 0;
    while (performance.now() < end && accepted < maxBatches) {
      n += 1;
      const sent = performance.now();
      const answer = await call(url, "POST", `/workspaces/${client.workspace}/ops`, {
        token: client.token,
        body: {
          ops: [
            { type: "put", id: client.todo, parentId: null, fields: { text: `edit ${n} by ${client.user}` } },
          ],
        },
      });
      const answered = performance.now();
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

// Every member hears every change of its workspace; wait for the last ones, within a bound.
const heard = () =>
  clients.every(
    (client) => (arrivals.get(client)?.length ?? 0) >= (answers.get(client.workspace)?.length ?? 0),
  );
const deadline = performance.now() + 10_000;
while (!heard() && performance.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));

const result: LoadResult = { accepted, refused, answerToChanged: [], sendToChanged: [], missing: 0 };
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
