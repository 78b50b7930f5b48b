// Fixtures for the store's tests: a store over in-memory storage whose every published state is
// deep-frozen, so an operation that changes a published version in place throws.

import type { Clock } from "./ids";
import { createMemoryStorage } from "./storage";
import type { MemoryStorage } from "./storage";
import { CURRENT_WORKSPACE_INDEX_KEY, WORKSPACES_KEY } from "./storageKeys";
import { TodoStore } from "./TodoStore";
import type { StoreState, Todo, Workspace } from "./types";

export function deepFreeze<T>(value: T, seen = new WeakSet<object>()): T {
  if (typeof value !== "object" || value === null || seen.has(value)) return value;
  seen.add(value);
  for (const key of Reflect.ownKeys(value)) deepFreeze((value as Record<PropertyKey, unknown>)[key], seen);
  return Object.freeze(value);
}

/** Each to-do's id and level in pre-order, the root list being 1; without recursion, for deep trees. */
export function levelsInPreOrder(todos: readonly Todo[]): [number, number][] {
  const out: [number, number][] = [];
  const stack: [Todo, number][] = [...todos].reverse().map((todo) => [todo, 1]);
  for (let next = stack.pop(); next; next = stack.pop()) {
    out.push([next[0].id, next[1]]);
    for (const child of [...next[0].subtodos].reverse()) stack.push([child, next[1] + 1]);
  }
  return out;
}

export interface FakeClock extends Clock {
  set(ms: number | Date): void;
}

export function fakeClock(start: number | Date = Date.UTC(2024, 0, 15, 12)): FakeClock {
  let time = +start;
  let draws = 0;
  return {
    now: () => time,
    random: () => ((draws += 1) % 1000) / 1000,
    set: (ms) => void (time = +ms),
  };
}

/** A to-do; `subtodos` and `done` default to empty and false. */
export function todo(id: number, fields: Partial<Omit<Todo, "id">> = {}): Todo {
  return { id, text: `t${id}`, done: false, subtodos: [], ...fields };
}

export const open = (id: number, fields: Partial<Todo> = {}): Todo => todo(id, fields);
export const done = (id: number, fields: Partial<Todo> = {}): Todo => todo(id, { done: true, ...fields });

export function ws(name: string, todos: Todo[] = [], fields: Partial<Workspace> = {}): Workspace {
  return { name, todos, ...fields };
}

export interface TestStore {
  readonly store: TodoStore;
  readonly storage: MemoryStorage;
  readonly clock: FakeClock;
  /** Every state published since creation, newest last. */
  readonly published: StoreState[];
  /** What the store wrote to the console. */
  readonly messages: unknown[][];
  readonly state: () => StoreState;
}

export function makeStore(
  options: {
    workspaces?: Workspace[];
    index?: number;
    storage?: MemoryStorage;
    clock?: FakeClock;
  } = {},
): TestStore {
  const storage = options.storage ?? createMemoryStorage();
  if (options.workspaces) storage.setItem(WORKSPACES_KEY, JSON.stringify(options.workspaces));
  if (options.index !== undefined) storage.setItem(CURRENT_WORKSPACE_INDEX_KEY, String(options.index));
  const clock = options.clock ?? fakeClock();
  const messages: unknown[][] = [];
  const record = (...args: unknown[]): void => void messages.push(args);
  const store = new TodoStore({ storage, clock, console: { error: record, warn: record } });
  deepFreeze(store.getState());
  const published: StoreState[] = [];
  store.subscribe((state) => published.push(deepFreeze(state)));
  return { store, storage, clock, published, messages, state: () => store.getState() };
}

/** Ids of a list, nested lists as [id, [children]] when they have children. */
export function shape(list: readonly Todo[]): unknown[] {
  return list.map((t) => (t.subtodos.length > 0 ? [t.id, shape(t.subtodos)] : t.id));
}

export function rootIds(store: TodoStore, workspace?: number): number[] {
  const state = store.getState();
  return (state.workspaces[workspace ?? state.currentWorkspaceIndex]?.todos ?? []).map((t) => t.id);
}
