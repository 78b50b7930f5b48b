// Edits of single to-dos and their subtrees; each answers its input unchanged when there is nothing to do,
// so untouched subtrees keep their identity.

import type { TodoFields } from "../syntax/fields";
import { isDueAgain } from "../syntax/recur";
import { findParent, findTodo, insertAt, omit, removeAt, removeTodo, replaceAt } from "./tree";
import type { TodoList } from "./tree";
import type { Todo } from "./types";

type MutableTodo = { -readonly [K in keyof Todo]: Todo[K] };

/** Sets, keeps or removes (null) text, tags, priority, rule and assignee; no rule means no `doneAt`. */
export function assignTodoFields(todo: Todo, fields: TodoFields): Todo {
  const next: MutableTodo = { ...todo };
  if (fields.text !== undefined) next.text = fields.text;
  if (fields.tags === null || (fields.tags !== undefined && fields.tags.length === 0)) delete next.tags;
  else if (fields.tags !== undefined) next.tags = fields.tags;
  if (fields.priority === null) delete next.priority;
  else if (fields.priority !== undefined) next.priority = fields.priority;
  if (fields.recur === null) delete next.recur;
  else if (fields.recur !== undefined) next.recur = fields.recur;
  if (fields.assignee === null) delete next.assignee;
  else if (fields.assignee !== undefined) next.assignee = fields.assignee;
  if (next.recur === undefined) delete next.doneAt;
  return next;
}

export function markAllDone(list: TodoList): TodoList {
  let changed = false;
  const next = list.map((todo) => {
    const subtodos = markAllDone(todo.subtodos);
    if (todo.done && subtodos === todo.subtodos) return todo;
    changed = true;
    return { ...todo, done: true, subtodos };
  });
  return changed ? next : list;
}

/** Ticks or unticks the to-do at the index; ticking ticks its subtree, and with `moveToBottom` it moves. */
export function toggleAt(siblings: TodoList, index: number, now: number, moveToBottom: boolean): TodoList {
  const todo = siblings[index] as Todo;
  const done = !todo.done;
  const flipped: Todo = { ...todo, done, subtodos: done ? markAllDone(todo.subtodos) : todo.subtodos };
  const toggled = done && todo.recur !== undefined ? { ...flipped, doneAt: now } : omit(flipped, "doneAt");
  if (!moveToBottom) return replaceAt(siblings, index, toggled);
  const rest = removeAt(siblings, index);
  if (done) return [...rest, { ...toggled, originalIndex: index }];
  return insertAt(
    rest,
    Math.min(toggled.originalIndex ?? index, rest.length),
    omit(toggled, "originalIndex"),
  );
}

function reopen(todo: Todo): Todo {
  const subtodos = reopenAll(todo.subtodos);
  if (!todo.done && todo.doneAt === undefined && subtodos === todo.subtodos) return todo;
  return omit({ ...todo, done: false, subtodos }, "doneAt");
}

function reopenAll(list: TodoList): TodoList {
  const next = list.map(reopen);
  return next.every((todo, index) => todo === list[index]) ? list : next;
}

export function isDue(todo: Todo, now: number): boolean {
  if (!todo.done || todo.recur === undefined || todo.doneAt === undefined) return false;
  return isDueAgain(todo.recur, todo.doneAt, now);
}

/**
 * Opens every due repeating to-do with its subtree and puts a moved one back where it was. The walk goes
 * over the list as it stood, so moves do not disturb it, and on into every to-do's sub-to-dos.
 */
export function resetDue(list: TodoList, now: number): TodoList {
  let work: Todo[] | undefined;
  for (const original of list) {
    let todo = original;
    const due = isDue(todo, now);
    if (due) todo = reopen(todo);
    const subtodos = resetDue(todo.subtodos, now);
    if (subtodos !== todo.subtodos) todo = { ...todo, subtodos };
    if (todo === original) continue;
    work ??= list.slice();
    const index = work.indexOf(original);
    if (due && todo.originalIndex !== undefined) {
      work.splice(index, 1);
      work.splice(Math.min(todo.originalIndex, work.length), 0, omit(todo, "originalIndex"));
    } else {
      work[index] = todo;
    }
  }
  return work ?? list;
}

/** Blank text, no sub-to-dos and no tags; priority, rule and assignee do not count. */
export function isEmptyTodo(todo: Todo): boolean {
  return todo.text.trim() === "" && todo.subtodos.length === 0 && (todo.tags?.length ?? 0) === 0;
}

/**
 * The list without the empty to-do `id` and, in turn, each parent it leaves empty, up to the one the
 * focus goes to.
 */
export function withoutEmptyChain(list: TodoList, id: number, focusTargetId: number | null): TodoList {
  let todos = list;
  let currentId: number | undefined = id;
  while (currentId !== undefined) {
    const todo = findTodo(todos, currentId);
    if (todo === undefined || !isEmptyTodo(todo)) break;
    const parent = findParent(todos, currentId);
    todos = removeTodo(todos, currentId)?.list ?? todos;
    currentId = parent !== undefined && parent.id !== focusTargetId ? parent.id : undefined;
  }
  return todos;
}
