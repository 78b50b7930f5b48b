// Cost on the main thread of one change another member made, in a shared workspace of 5,000 to-dos:
// the fetch of its snapshot, the engine's rebase of what is unsent, the store's list and every undo
// entry. Printed with a full history of 100 entries and with none. `npm run bench:remote`
// (`--runs N`, `--todos N`, `--entries N`).

import "./viteDefines";
import { createMemoryStorage } from "../src/store/storage";
import { TodoStore } from "../src/store/TodoStore";
import type { Todo } from "../src/store/types";
import { indexTodos } from "../src/sync/ops";
import { SyncClient } from "../src/sync/SyncClient";
import { SyncEngine } from "../src/sync/engine/SyncEngine";
import { FakeHub } from "../src/sync/engine/testing/fakeHub";
import { FakeServer } from "../src/sync/engine/testing/fakeServer";
import { option } from "./seedOptions";

const RUNS = option("runs", 30);
const TODOS = option("todos", 5000);
const ENTRIES = option("entries", 100);
const WARMUP = 5;
const ID = "22222222-2222-4222-8222-222222222222";
const ME = { id: "u-ann", name: "Ann", username: "ann@velmora.test" };

/** Roots of four to-dos each: the root and three sub-to-dos, the first of them with one more. */
function makeTree(count: number): Todo[] {
  let next = 1;
  const leaf = (): Todo => ({
    id: next,
    text: `To-do number ${next++} with a few words`,
    done: false,
    subtodos: [],
  });
  const roots: Todo[] = [];
  while (next <= count) {
    const id = next++;
    const first = { ...leaf(), subtodos: next <= count ? [leaf()] : [] };
    const rest = [leaf(), leaf()];
    roots.push({ id, text: `Root ${id}`, done: false, subtodos: [first, ...rest] });
  }
  return roots;
}

const countOf = (list: readonly Todo[]): number => list.reduce((n, t) => n + 1 + countOf(t.subtodos), 0);

async function setUp() {
  const server = new FakeServer();
  server.people = [ME, { id: "u-bo", name: "Bo" }];
  server.seed({ id: ID, name: "Team", owner: ME.id, members: [ME.id, "u-bo"], todos: makeTree(TODOS) });
  const storage = createMemoryStorage();
  const store = new TodoStore({ storage, console: { warn: () => {}, error: () => {} } });
  const invoke = (name: string): Promise<unknown> =>
    name === "auth_account" ? Promise.resolve(ME) : Promise.resolve(`token:${ME.id}`);
  // The server's own work (serialising its answer) is not the page's: the answer to the one timed fetch
  // is made before the clock starts.
  const answers = new Map<string, string>();
  const fetch = (url: string, init: RequestInit): Promise<Response> => {
    const ready = answers.get(new URL(url).pathname);
    if (ready === undefined || (init.method ?? "GET") !== "GET") return server.fetch(url, init);
    answers.delete(new URL(url).pathname);
    return Promise.resolve(new Response(ready, { status: 200 }));
  };
  const client = new SyncClient({ base: "https://sync.test", fetch, invoke });
  let hub: FakeHub | undefined;
  const engine = new SyncEngine(
    {
      workspaces: () => store.workspaces(),
      applyRemote: (change, history) => store.applyRemote(change, history),
      clearHistory: () => store.clearHistory(),
      account: () => {},
      status: () => {},
      directory: () => {},
      removed: () => {},
      refused: () => {},
      replaced: () => {},
      presence: () => {},
    },
    {
      client,
      storage,
      page: { listen: () => () => {}, hidden: () => false },
      createHub: (url, token) => (hub = new FakeHub(url, token)),
    },
  );
  // As the main window does after each render.
  store.subscribe((state) => engine.localChanged(state.workspaces));
  engine.localChanged(store.workspaces());
  engine.start();
  // The account arrives from the host's answer; its refresh fetches the workspace.
  await new Promise((done) => setTimeout(done, 0));
  await engine.refresh();
  const index = store.workspaces().findIndex((w) => w.shared?.id === ID);
  if (index < 0 || !hub) throw new Error("the shared workspace did not arrive");
  store.switchWorkspace(index);
  return { server, store, engine, hub: hub as FakeHub, answers };
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

function p95(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] ?? NaN;
}

const { server, store, engine, hub, answers } = await setUp();
const roots = store.getState().currentTodos;
const parents = new Map([...indexTodos(roots)].map(([id, entry]) => [id, entry.parentId]));
const ids = [...parents.keys()];

/** One change of Bo's, from the `changed` event to the store's publication of it. */
async function remoteChange(serial: number): Promise<number> {
  const target = ids[(serial * 7919) % ids.length] ?? 1;
  const changed = server.applyFromOther(ID, [
    { type: "put", id: target, parentId: parents.get(target) ?? null, fields: { text: `Bo ${serial}` } },
  ]);
  answers.set(`/api/workspaces/${ID}`, JSON.stringify(changed));
  const published = new Promise<void>((done) => {
    const stop = store.subscribe(() => {
      stop();
      done();
    });
  });
  const started = performance.now();
  hub.emit("changed", ID);
  await published;
  return performance.now() - started;
}

async function measure(label: string): Promise<number[]> {
  const samples: number[] = [];
  for (let i = 0; i < WARMUP + RUNS; i += 1) {
    const elapsed = await remoteChange(i + samples.length * 13 + label.length);
    if (i >= WARMUP) samples.push(elapsed);
  }
  return samples;
}

// A full history: the user's own edits of as many different to-dos, each one undo step, all sent.
for (let i = 0; i < ENTRIES; i += 1) {
  const target = ids[(i * 104729) % ids.length] ?? 1;
  store.updateTodoFields(target, { text: `mine ${i}` });
}
await engine.refresh();
if (engine.unsynced() !== 0) throw new Error("the user's edits were not sent");

const withHistory = await measure("history");
store.clearHistory();
const withoutHistory = await measure("none");
engine.stop();

const ms = (value: number) => `${value.toFixed(2)} ms`;
const shared = store.workspaces().find((w) => w.shared?.id === ID);
console.log(
  `one remote change (a text) in a shared workspace of ${countOf(shared?.todos ?? [])} to-dos, ${RUNS} runs each`,
);
console.log(
  `  with ${ENTRIES} undo entries   median ${ms(median(withHistory))}  p95 ${ms(p95(withHistory))}`,
);
console.log(`  with no history       median ${ms(median(withoutHistory))}  p95 ${ms(p95(withoutHistory))}`);
console.log(`  ratio (medians)       ${(median(withHistory) / median(withoutHistory)).toFixed(2)}×`);
