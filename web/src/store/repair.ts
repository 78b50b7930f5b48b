// The one gate for workspace lists from outside the page's memory: local storage, import files, the
// server. Every record is checked field by field and mended where it stands; only a record that cannot
// be a workspace or a to-do at all is dropped, alone.

import { tagKey } from "../syntax/tokens";
import { isCssColor } from "./cssColor";
import { field, isCount, isPriority, isRecord, isRecur, isTodoId, type JsonRecord } from "./fieldRules";
import { WIRE_CAPS } from "../sync/wireCaps";
import { newTodoId } from "./ids";
import type { SharedInfo, Todo, Workspace } from "./types";

/** Levels of nesting any list may hold, the root list being 1: the one cap of page and server. */
export const MAX_DEPTH = WIRE_CAPS.depth;

export interface RepairResult {
  readonly workspaces: Workspace[];
  /** One line per mended or dropped value; empty when the input was sound. */
  readonly problems: string[];
  /** To-dos that sat deeper than the depth cap, moved up to it (a line under `problems` says where). */
  readonly movedUp: number;
}

export interface RepairOptions {
  /** Source of ids for to-dos whose id is missing or taken. */
  readonly newId?: () => number;
  /**
   * A to-do tree this routine answered before (the last snapshot of a shared workspace): a record equal to
   * one of its to-dos, subtree and all, is that to-do, so only what differs from it is checked again.
   */
  readonly known?: readonly Todo[];
}

interface Context {
  readonly problems: string[];
  /** Every well-formed id of the input, so that a fresh id never takes one a later record holds. */
  readonly present: () => Set<number>;
  readonly kept: Set<number>;
  readonly newId: () => number;
  readonly known: KnownTodos | undefined;
  /** The ids a comparison with a known to-do kept so far, to be let go if it fails. */
  readonly taken: number[];
  readonly movedUp: { count: number };
}

/**
 * Every to-do this routine answered. Published trees are never changed in place, so such a to-do and its
 * subtree are still sound; a to-do made anywhere else is never taken as known.
 */
const answered = new WeakSet<Todo>();

class KnownTodos {
  private byId: Map<number, Todo> | undefined;

  constructor(readonly roots: readonly Todo[]) {}

  /** The known to-do of a record's id: where it stood in the known list of the same owner, else anywhere. */
  find(value: unknown, at: number, list: readonly Todo[] | undefined): Todo | undefined {
    const id = isRecord(value) ? field(value, "id") : undefined;
    if (!isTodoId(id)) return undefined;
    const there = list?.[at];
    if (there !== undefined && there.id === id) return there;
    if (this.byId === undefined) {
      const byId = new Map<number, Todo>();
      // Pre-order, the first holder of an id kept, without recursion.
      const stack: Todo[] = [...this.roots].reverse();
      for (let todo = stack.pop(); todo !== undefined; todo = stack.pop()) {
        if (!byId.has(todo.id)) byId.set(todo.id, todo);
        for (let at = todo.subtodos.length - 1; at >= 0; at -= 1) stack.push(todo.subtodos[at] as Todo);
      }
      this.byId = byId;
    }
    return this.byId.get(id);
  }
}

const sameItems = (a: readonly unknown[], b: readonly unknown[]): boolean =>
  a.length === b.length && a.every((item, index) => item === b[index]);

/** The keys of a to-do this routine answered: it sets only those it has values for. */
const keyCount = (todo: Todo): number =>
  4 +
  (todo.tags === undefined ? 0 : 1) +
  (todo.priority === undefined ? 0 : 1) +
  (todo.recur === undefined ? 0 : 1) +
  (todo.doneAt === undefined ? 0 : 1) +
  (todo.originalIndex === undefined ? 0 : 1) +
  (todo.assignee === undefined ? 0 : 1);

/** The same own keys with the same values, the subtodos as long (compared one by one after). */
function sameRecord(raw: JsonRecord, todo: Todo): boolean {
  const held = todo as unknown as JsonRecord;
  let count = 0;
  for (const key in raw) {
    // Inherited keys are no part of the record: mending reads own ones only.
    if (!Object.hasOwn(raw, key)) continue;
    count += 1;
    const given = raw[key];
    switch (key) {
      case "id":
      case "text":
      case "done":
      case "priority":
      case "recur":
      case "doneAt":
      case "originalIndex":
      case "assignee":
        if (given !== held[key]) return false;
        break;
      case "tags":
        if (todo.tags === undefined || !Array.isArray(given) || !sameItems(given, todo.tags)) return false;
        break;
      case "subtodos":
        if (!Array.isArray(given) || given.length !== todo.subtodos.length) return false;
        break;
      default:
        return false;
    }
  }
  return count === keyCount(todo);
}

/** Compares a record with a known to-do, subtree and all, keeping the ids as it goes (see takeKnown). */
function sameTree(raw: unknown, todo: Todo, context: Context): boolean {
  if (!isRecord(raw) || context.kept.has(todo.id) || !sameRecord(raw, todo)) return false;
  context.kept.add(todo.id);
  context.taken.push(todo.id);
  const given = raw.subtodos as readonly unknown[];
  const children = todo.subtodos;
  for (let at = 0; at < children.length; at += 1)
    if (!sameTree(given[at], children[at] as Todo, context)) return false;
  return true;
}

/**
 * Whether a record is a known to-do over again: the same own keys with the same values, subtree and all,
 * and none of its ids taken by an earlier record. Mending such a record would answer an equal to-do and
 * find no problem, since the known one came out of this routine; its ids are then kept, as mending keeps
 * them. Nothing else is changed when it is not.
 */
function takeKnown(value: unknown, known: Todo, context: Context): boolean {
  const taken = context.taken;
  taken.length = 0;
  if (answered.has(known) && sameTree(value, known, context)) return true;
  for (const id of taken) context.kept.delete(id);
  return false;
}

function collectIds(value: unknown, into: Set<number>): void {
  // A stack, not recursion: the input may nest deeper than the engine's stack.
  const lists: unknown[] = [value];
  for (let list = lists.pop(); list !== undefined; list = lists.pop()) {
    if (!Array.isArray(list)) continue;
    for (const item of list) {
      if (!isRecord(item)) continue;
      const id = field(item, "id");
      if (isTodoId(id)) into.add(id);
      lists.push(field(item, "subtodos"), field(item, "todos"));
    }
  }
}

function repairTags(value: unknown, path: string, context: Context): string[] | undefined {
  if (value === undefined) return undefined;
  if (!Array.isArray(value)) {
    context.problems.push(`${path}.tags: not a list, removed`);
    return undefined;
  }
  const seen = new Set<string>();
  const tags: string[] = [];
  for (const tag of value) {
    if (typeof tag !== "string" || tag === "" || seen.has(tagKey(tag))) continue;
    seen.add(tagKey(tag));
    tags.push(tag);
  }
  if (tags.length !== value.length) context.problems.push(`${path}.tags: bad or repeated tags removed`);
  return tags.length > 0 ? tags : undefined;
}

type MutableTodo = { -readonly [K in keyof Todo]: Todo[K] };

/** A to-do's own fields mended; its sub-to-dos are the caller's to fill in. */
function repairOwnFields(value: JsonRecord, path: string, context: Context): MutableTodo {
  const problem = (what: string): void => void context.problems.push(`${path}.${what}`);

  const storedId = field(value, "id");
  let id = isTodoId(storedId) ? storedId : 0;
  if (id === 0 || context.kept.has(id)) {
    problem(
      id === 0 ? "id: missing or bad, given a fresh one" : "id: taken by an earlier to-do, given a fresh one",
    );
    do id = context.newId();
    while (context.present().has(id) || context.kept.has(id));
  }
  context.kept.add(id);

  const text = field(value, "text");
  if (typeof text !== "string") problem("text: not a text, emptied");
  const done = field(value, "done");
  if (typeof done !== "boolean") problem("done: not a boolean, set to false");
  if (!Array.isArray(field(value, "subtodos"))) problem("subtodos: missing or not a list, emptied");

  const todo: MutableTodo = {
    id,
    text: typeof text === "string" ? text : "",
    done: typeof done === "boolean" ? done : false,
    subtodos: [],
  };

  const tags = repairTags(field(value, "tags"), path, context);
  if (tags) todo.tags = tags;

  const priority = field(value, "priority");
  if (isPriority(priority)) todo.priority = priority;
  else if (priority !== undefined) problem("priority: unknown value removed");

  const recur = field(value, "recur");
  if (isRecur(recur)) todo.recur = recur;
  else if (recur !== undefined) problem("recur: unknown rule removed");

  const doneAt = field(value, "doneAt");
  if (doneAt !== undefined) {
    if (isCount(doneAt) && todo.recur !== undefined) todo.doneAt = doneAt;
    else problem("doneAt: removed");
  }

  const originalIndex = field(value, "originalIndex");
  if (isCount(originalIndex)) todo.originalIndex = originalIndex;
  else if (originalIndex !== undefined) problem("originalIndex: not an index, removed");

  const assignee = field(value, "assignee");
  if (typeof assignee === "string") todo.assignee = assignee;
  else if (assignee !== undefined) problem("assignee: not a text, removed");

  answered.add(todo);
  return todo;
}

/** Levels of a tree this routine answered, itself included; such trees never pass the depth cap. */
const heights = new WeakMap<Todo, number>();
function heightOf(todo: Todo): number {
  let height = heights.get(todo);
  if (height === undefined) {
    height = 1;
    for (const child of todo.subtodos) height = Math.max(height, heightOf(child) + 1);
    heights.set(todo, height);
  }
  return height;
}

/** A list of records still to mend into `into`, whose to-dos sit at `level` (the root list is 1). */
interface Pending {
  readonly records: readonly unknown[];
  readonly path: string;
  readonly level: number;
  readonly into: Todo[];
  /** The known to-dos of the list's owner, where a record's own is looked for first. */
  readonly known: readonly Todo[] | undefined;
  /** Records nested past the cap, going into the list of their ancestor at the cap. */
  readonly movedUp: boolean;
  next: number;
}

/**
 * Mends a list of to-do records, subtrees and all, with a stack of lists rather than recursion: the
 * input may nest deeper than the web engine's stack. A to-do at the depth cap keeps no sub-to-dos:
 * its subtree follows it in its own list, in the order it was in, so nothing is lost.
 */
function repairTodoList(value: unknown, path: string, context: Context, known?: readonly Todo[]): Todo[] {
  const root: Todo[] = [];
  if (!Array.isArray(value)) return root;
  const stack: Pending[] = [{ records: value, path, level: 1, into: root, known, movedUp: false, next: 0 }];
  while (stack.length > 0) {
    const list = stack[stack.length - 1] as Pending;
    if (list.next >= list.records.length) {
      stack.pop();
      continue;
    }
    const index = list.next++;
    const item = list.records[index];
    const at = `${list.path}[${index}]`;
    if (!isRecord(item)) {
      context.problems.push(`${at}: not a to-do, dropped`);
      continue;
    }
    if (list.movedUp) context.movedUp.count += 1;
    const same = context.known?.find(item, index, list.known);
    const room = MAX_DEPTH - list.level + 1;
    if (
      same !== undefined &&
      answered.has(same) &&
      heightOf(same) <= room &&
      takeKnown(item, same, context)
    ) {
      list.into.push(same);
      continue;
    }
    const todo = repairOwnFields(item, at, context);
    list.into.push(todo);
    const records = field(item, "subtodos");
    if (!Array.isArray(records) || records.length === 0) continue;
    const below = { records, path: `${at}.subtodos`, next: 0 };
    if (list.level < MAX_DEPTH) {
      const into = todo.subtodos as Todo[];
      stack.push({ ...below, level: list.level + 1, into, known: same?.subtodos, movedUp: false });
      continue;
    }
    if (!list.movedUp)
      context.problems.push(
        `${at}.subtodos: nested past ${MAX_DEPTH} levels, moved up to level ${MAX_DEPTH}`,
      );
    stack.push({ ...below, level: list.level, into: list.into, known: undefined, movedUp: true });
  }
  return root;
}

function repairShared(value: unknown): SharedInfo | undefined {
  if (!isRecord(value)) return undefined;
  const id = field(value, "id");
  const owner = field(value, "owner");
  const members = field(value, "members");
  if (typeof id !== "string" || typeof owner !== "string" || !Array.isArray(members)) return undefined;
  if (!members.every((member) => typeof member === "string")) return undefined;
  return { id, owner, members: members as string[] };
}

function repairWorkspace(value: unknown, path: string, context: Context): Workspace | undefined {
  const name = isRecord(value) ? field(value, "name") : undefined;
  if (!isRecord(value) || typeof name !== "string") {
    context.problems.push(`${path}: not a workspace (no name), dropped`);
    return undefined;
  }
  const rawTodos = field(value, "todos");
  if (!Array.isArray(rawTodos)) context.problems.push(`${path}.todos: missing or not a list, emptied`);
  const workspace: { -readonly [K in keyof Workspace]: Workspace[K] } = {
    name,
    todos: repairTodoList(rawTodos, `${path}.todos`, context, context.known?.roots),
  };

  const pinned = field(value, "pinned");
  if (typeof pinned === "boolean") workspace.pinned = pinned;
  else if (pinned !== undefined) context.problems.push(`${path}.pinned: not a boolean, removed`);

  const color = field(value, "color");
  if (isCssColor(color)) workspace.color = color;
  else if (color !== undefined) context.problems.push(`${path}.color: not a colour, removed`);

  const rawShared = field(value, "shared");
  const shared = repairShared(rawShared);
  if (shared) workspace.shared = shared;
  else if (rawShared !== undefined) context.problems.push(`${path}.shared: malformed, removed`);

  return workspace;
}

/** Checks and mends a workspace list from outside. The answer may be empty; it is never thrown at. */
export function repairWorkspaces(value: unknown, options: RepairOptions = {}): RepairResult {
  const problems: string[] = [];
  if (!Array.isArray(value)) {
    problems.push("workspaces: not a list");
    return { workspaces: [], problems, movedUp: 0 };
  }
  let present: Set<number> | undefined;
  const context: Context = {
    problems,
    // Only a fresh id needs them: a sound input never has them collected.
    present: () => {
      if (present === undefined) collectIds(value, (present = new Set()));
      return present;
    },
    kept: new Set(),
    newId: options.newId ?? (() => newTodoId()),
    known: options.known === undefined ? undefined : new KnownTodos(options.known),
    taken: [],
    movedUp: { count: 0 },
  };
  const workspaces: Workspace[] = [];
  value.forEach((item, index) => {
    const workspace = repairWorkspace(item, `workspaces[${index}]`, context);
    if (workspace) workspaces.push(workspace);
  });
  return { workspaces, problems, movedUp: context.movedUp.count };
}
