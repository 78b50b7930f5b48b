// Cost of the store's everyday operations on a large profile: 10,000 to-dos in 20 workspaces.
// Run with `npm run bench` (node --expose-gc, so heap figures are taken after a full collection).

import { persistWorkspaces } from "../src/store/persist";
import { createMemoryStorage } from "../src/store/storage";
import { CURRENT_WORKSPACE_INDEX_KEY, WORKSPACES_KEY } from "../src/store/storageKeys";
import { TodoStore } from "../src/store/TodoStore";
import type { Todo, Workspace } from "../src/store/types";

const WORKSPACES = 20;
const ROOTS = 100; // per workspace; each root has 3 sub-to-dos, the first of them one more: 500 per workspace
const RUNS = 2000;
const WARMUP = 300;

let nextId = 1;
function makeTodo(depth: number, width: number): Todo {
  const id = nextId++;
  const subtodos =
    depth === 0 ? [] : Array.from({ length: width }, (_, i) => makeTodo(i === 0 ? depth - 1 : 0, 1));
  return {
    id,
    text: `To-do number ${id} with some words in it`,
    done: id % 7 === 0,
    subtodos,
    ...(id % 5 === 0 ? { tags: ["work"] } : {}),
  };
}

function makeProfile(): Workspace[] {
  nextId = 1;
  return Array.from({ length: WORKSPACES }, (_, w) => ({
    name: `Workspace ${w}`,
    todos: Array.from({ length: ROOTS }, () => makeTodo(2, 3)),
  }));
}

function countTodos(list: readonly Todo[]): number {
  return list.reduce((sum, todo) => sum + 1 + countTodos(todo.subtodos), 0);
}

function newStore(write: boolean): TodoStore {
  const storage = createMemoryStorage([
    [WORKSPACES_KEY, JSON.stringify(makeProfile())],
    [CURRENT_WORKSPACE_INDEX_KEY, String(WORKSPACES / 2)],
  ]);
  const store = new TodoStore({ storage });
  // Measuring the operation alone: switch off the one private step that serialises and stores the list.
  if (!write) (store as unknown as { writeWorkspaces(): void }).writeWorkspaces = () => undefined;
  return store;
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))] ?? NaN;
}

function time(run: (i: number) => void): { median: number; p95: number } {
  for (let i = 0; i < WARMUP; i += 1) run(i);
  const samples: number[] = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    run(i);
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { median: percentile(samples, 50), p95: percentile(samples, 95) };
}

function ms(value: number): string {
  return value < 1 ? `${(value * 1000).toFixed(1)} µs` : `${value.toFixed(2)} ms`;
}

function gc(): void {
  const collect = (globalThis as { gc?: () => void }).gc;
  if (!collect) throw new Error("run with node --expose-gc");
  collect();
  collect();
}

function heapUsed(): number {
  gc();
  return process.memoryUsage().heapUsed;
}

/** The operations under test, on the middle workspace: a sub-to-do, a root to-do, a root move. */
function operations(store: TodoStore) {
  const { currentTodos } = store.getState();
  const root = currentTodos[ROOTS / 2] as Todo;
  const nested = root.subtodos[0]?.subtodos[0] as Todo;
  return {
    "toggle (nested to-do)": () => store.toggleTodoDone(nested.id, false),
    "toggle + move to bottom": () => store.toggleTodoDone(root.id, true),
    "edit text (one key)": (i: number) => store.updateTodoText(nested.id, `typed ${i}`),
    "move (root, drag)": (i: number) => store.moveTodo(root.id, null, (i * 37) % ROOTS),
  };
}

const rows: [string, string, string][] = [];
const withWrite = newStore(true);
const withoutWrite = newStore(false);
console.log(
  `profile: ${WORKSPACES} workspaces, ${withWrite.getState().workspaces.reduce((n, w) => n + countTodos(w.todos), 0)} to-dos, ` +
    `${(JSON.stringify(withWrite.getState().workspaces).length / 1024).toFixed(0)} KiB of JSON; ${RUNS} runs each\n`,
);

// Timed first, so that the store's own rows do not pay for warming up the serialiser.
const sink = createMemoryStorage();
const list = withWrite.getState().workspaces;
const write = time(() => persistWorkspaces(sink, list, 0, false));

const timedWith = operations(withWrite);
const timedWithout = operations(withoutWrite);
for (const name of Object.keys(timedWith) as (keyof typeof timedWith)[]) {
  const full = time(timedWith[name]);
  const bare = time(timedWithout[name]);
  rows.push([name, `${ms(bare.median)} / ${ms(bare.p95)}`, `${ms(full.median)} / ${ms(full.p95)}`]);
}

rows.push(["whole-list write alone", "—", `${ms(write.median)} / ${ms(write.p95)}`]);

const header: [string, string, string] = [
  "operation",
  "without write (median / p95)",
  "with write (median / p95)",
];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i]?.length ?? 0)));
const line = (cells: string[]): string => cells.map((c, i) => c.padEnd(widths[i] ?? 0)).join("  ");
console.log(line(header));
console.log(widths.map((w) => "-".repeat(w)).join("  "));
for (const row of rows) console.log(line(row));

// Memory: a full history of 100 edits, against one copy of the whole list.
function historyCost(edit: (store: TodoStore, i: number) => void): number {
  const store = newStore(false);
  // A first round warms the code up; clearing it leaves only the current version alive.
  for (let i = 0; i < 100; i += 1) edit(store, i);
  store.clearHistory();
  const before = heapUsed();
  for (let i = 0; i < 100; i += 1) edit(store, i + 100);
  const after = heapUsed();
  if (!store.undo()) throw new Error("nothing recorded");
  return after - before;
}

function idsOf(store: TodoStore, pick: (workspace: Workspace) => Todo): number[] {
  return store
    .getState()
    .workspaces.map(pick)
    .map((t) => t.id);
}

const rootEdits = historyCost((store, i) => {
  const ids = idsOf(store, (w) => w.todos[i % ROOTS] as Todo);
  store.updateTodoFields(ids[i % WORKSPACES] ?? 0, { text: `edit ${i}` });
});
const nestedEdits = historyCost((store, i) => {
  const ids = idsOf(store, (w) => w.todos[i % ROOTS]?.subtodos[0]?.subtodos[0] as Todo);
  store.updateTodoFields(ids[i % WORKSPACES] ?? 0, { text: `edit ${i}` });
});
const baseline = heapUsed();
const copy = structuredClone(list);
const wholeList = heapUsed() - baseline;
void copy.length;

const kib = (bytes: number): string => `${(bytes / 1024).toFixed(0)} KiB`;
console.log(`\nmemory (heap after gc)`);
console.log(`one copy of the whole list                   ${kib(wholeList)}`);
console.log(
  `history of 100 edits of root to-dos          ${kib(rootEdits)} (${(rootEdits / 100 / 1024).toFixed(1)} KiB per entry)`,
);
console.log(
  `history of 100 edits of nested to-dos        ${kib(nestedEdits)} (${(nestedEdits / 100 / 1024).toFixed(1)} KiB per entry)`,
);
console.log(`100 whole copies would take                  ${kib(wholeList * 100)}`);
