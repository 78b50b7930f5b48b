// The one gate for workspace lists from outside the page's memory: local storage, import files, the
// server. Every record is checked field by field and mended where it stands; only a record that cannot
// be a workspace or a to-do at all is dropped, alone.

import { tagKey } from "../syntax/tokens";
import { isCssColor } from "./cssColor";
import { field, isCount, isPriority, isRecord, isRecur, isTodoId } from "./fieldRules";
import { newTodoId } from "./ids";
import type { SharedInfo, Todo, Workspace } from "./types";

export interface RepairResult {
  readonly workspaces: Workspace[];
  /** One line per mended or dropped value; empty when the input was sound. */
  readonly problems: string[];
}

export interface RepairOptions {
  /** Source of ids for to-dos whose id is missing or taken. */
  readonly newId?: () => number;
}

interface Context {
  readonly problems: string[];
  /** Every well-formed id of the input, so that a fresh id never takes one a later record holds. */
  readonly present: Set<number>;
  readonly kept: Set<number>;
  readonly newId: () => number;
}

function collectIds(value: unknown, into: Set<number>): void {
  if (!Array.isArray(value)) return;
  for (const item of value) {
    if (!isRecord(item)) continue;
    const id = field(item, "id");
    if (isTodoId(id)) into.add(id);
    collectIds(field(item, "subtodos"), into);
    collectIds(field(item, "todos"), into);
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

function repairTodo(value: unknown, path: string, context: Context): Todo | undefined {
  if (!isRecord(value)) {
    context.problems.push(`${path}: not a to-do, dropped`);
    return undefined;
  }
  const problem = (what: string): void => void context.problems.push(`${path}.${what}`);

  const storedId = field(value, "id");
  let id = isTodoId(storedId) ? storedId : 0;
  if (id === 0 || context.kept.has(id)) {
    problem(
      id === 0 ? "id: missing or bad, given a fresh one" : "id: taken by an earlier to-do, given a fresh one",
    );
    do id = context.newId();
    while (context.present.has(id) || context.kept.has(id));
  }
  context.kept.add(id);

  const text = field(value, "text");
  if (typeof text !== "string") problem("text: not a text, emptied");
  const done = field(value, "done");
  if (typeof done !== "boolean") problem("done: not a boolean, set to false");
  const rawSubtodos = field(value, "subtodos");
  if (!Array.isArray(rawSubtodos)) problem("subtodos: missing or not a list, emptied");
  const subtodos = repairTodoList(rawSubtodos, `${path}.subtodos`, context);

  const todo: { -readonly [K in keyof Todo]: Todo[K] } = {
    id,
    text: typeof text === "string" ? text : "",
    done: typeof done === "boolean" ? done : false,
    subtodos,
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

  return todo;
}

function repairTodoList(value: unknown, path: string, context: Context): Todo[] {
  if (!Array.isArray(value)) return [];
  const todos: Todo[] = [];
  value.forEach((item, index) => {
    const todo = repairTodo(item, `${path}[${index}]`, context);
    if (todo) todos.push(todo);
  });
  return todos;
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
    todos: repairTodoList(rawTodos, `${path}.todos`, context),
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
    return { workspaces: [], problems };
  }
  const context: Context = {
    problems,
    present: new Set(),
    kept: new Set(),
    newId: options.newId ?? (() => newTodoId()),
  };
  collectIds(value, context.present);
  const workspaces: Workspace[] = [];
  value.forEach((item, index) => {
    const workspace = repairWorkspace(item, `workspaces[${index}]`, context);
    if (workspace) workspaces.push(workspace);
  });
  return { workspaces, problems };
}
