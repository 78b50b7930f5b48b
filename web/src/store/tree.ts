// Functions over a to-do tree. Nothing here changes a list: a change copies the path from the root to
// the to-do it touches and shares every other subtree.

import type { Todo } from "./types";

export type TodoList = readonly Todo[];

/** Stands for the root list's own Completed group in `expandedCompleted`. */
export const ROOT_COMPLETED_GROUP = 0;

export function countProgress(list: TodoList): { done: number; total: number } {
  let done = 0;
  let total = 0;
  const walk = (todos: TodoList): void => {
    for (const todo of todos) {
      total += 1;
      if (todo.done) done += 1;
      walk(todo.subtodos);
    }
  };
  walk(list);
  return { done, total };
}

/** The first to-do with the id, a to-do before its children. */
export function findTodo(list: TodoList, id: number): Todo | undefined {
  for (const todo of list) {
    if (todo.id === id) return todo;
    const found = findTodo(todo.subtodos, id);
    if (found) return found;
  }
  return undefined;
}

export function collectTodoIds(list: TodoList): number[] {
  const ids: number[] = [];
  const walk = (todos: TodoList): void => {
    for (const todo of todos) {
      ids.push(todo.id);
      walk(todo.subtodos);
    }
  };
  walk(list);
  return ids;
}

/** Where the final run of done to-dos begins: the length when the last is open, 0 when all are done. */
export function trailingDoneStart(list: TodoList): number {
  let start = list.length;
  while (start > 0 && list[start - 1]?.done === true) start -= 1;
  return start;
}

/** A Completed group's registry key, never equal to a to-do id (−1 for the root group). */
export function completedGroupKey(id: number): number {
  return -id - 1;
}

/** The to-do whose `subtodos` hold the id; undefined at root level or when absent. */
export function findParent(list: TodoList, id: number): Todo | undefined {
  for (const todo of list) {
    if (todo.subtodos.some((child) => child.id === id)) return todo;
    const found = findParent(todo.subtodos, id);
    if (found) return found;
  }
  return undefined;
}

/** Whether the candidate is the id of any to-do below the ancestor. */
export function isInSubtree(list: TodoList, candidateId: number, ancestorId: number): boolean {
  const ancestor = findTodo(list, ancestorId);
  return ancestor !== undefined && findTodo(ancestor.subtodos, candidateId) !== undefined;
}

/**
 * Rewrites the list that holds the first to-do with the id (`change` gets it and the index) and copies
 * the path above it. Undefined when no to-do has the id; the same list when `change` answers its input.
 */
export function updateListHolding(
  list: TodoList,
  id: number,
  change: (siblings: TodoList, index: number) => TodoList,
): TodoList | undefined {
  for (let index = 0; index < list.length; index += 1) {
    const todo = list[index] as Todo;
    if (todo.id === id) return change(list, index);
    const subtodos = updateListHolding(todo.subtodos, id, change);
    if (subtodos !== undefined) {
      return subtodos === todo.subtodos ? list : replaceAt(list, index, { ...todo, subtodos });
    }
  }
  return undefined;
}

/** Applies the change to the first to-do with the id; undefined when there is none. */
export function updateTodoById(
  list: TodoList,
  id: number,
  change: (todo: Todo) => Todo,
): TodoList | undefined {
  return updateListHolding(list, id, (siblings, index) => {
    const todo = siblings[index] as Todo;
    const changed = change(todo);
    return changed === todo ? siblings : replaceAt(siblings, index, changed);
  });
}

/** Takes the first to-do with the id out of the list that holds it; undefined when there is none. */
export function removeTodo(list: TodoList, id: number): { list: TodoList; removed: Todo } | undefined {
  let removed: Todo | undefined;
  const next = updateListHolding(list, id, (siblings, index) => {
    removed = siblings[index];
    return removeAt(siblings, index);
  });
  return next !== undefined && removed !== undefined ? { list: next, removed } : undefined;
}

/** Keeps the to-dos that are open or repeat; a removed to-do takes its whole subtree with it. */
export function pruneCompleted(list: TodoList): TodoList {
  let changed = false;
  const kept: Todo[] = [];
  for (const todo of list) {
    if (todo.done && todo.recur === undefined) {
      changed = true;
      continue;
    }
    const subtodos = pruneCompleted(todo.subtodos);
    if (subtodos !== todo.subtodos) changed = true;
    kept.push(subtodos === todo.subtodos ? todo : { ...todo, subtodos });
  }
  return changed ? kept : list;
}

export function newTodo(id: number, text = ""): Todo {
  return { id, text, done: false, subtodos: [] };
}

export function replaceAt<T>(list: readonly T[], index: number, item: T): readonly T[] {
  const copy = list.slice();
  copy[index] = item;
  return copy;
}

export function removeAt<T>(list: readonly T[], index: number): readonly T[] {
  return [...list.slice(0, index), ...list.slice(index + 1)];
}

export function insertAt<T>(list: readonly T[], index: number, ...items: T[]): readonly T[] {
  return [...list.slice(0, index), ...items, ...list.slice(index)];
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(Math.max(value, min), max);
}

/** A copy of the object without the property. */
export function omit<T extends object, K extends keyof T>(value: T, key: K): Omit<T, K> {
  if (!Object.hasOwn(value, key)) return value;
  const { [key]: _removed, ...rest } = value;
  return rest;
}

/**
 * The list with the to-do moved under `parentId` (null or undefined: the root) at `index`, clamped; a
 * parent that is gone takes it at the end of the root. Undefined when the to-do is missing or the parent
 * lies inside it.
 */
export function moveInTree(
  list: TodoList,
  id: number,
  parentId: number | null | undefined,
  index: number,
): TodoList | undefined {
  const intoParent = parentId !== null && parentId !== undefined;
  if (intoParent && (parentId === id || isInSubtree(list, parentId, id))) return undefined;
  const taken = removeTodo(list, id);
  if (taken === undefined) return undefined;
  const { list: rest, removed } = taken;
  if (!intoParent) return insertAt(rest, clamp(index, 0, rest.length), removed);
  return (
    updateTodoById(rest, parentId, (parent) => ({
      ...parent,
      subtodos: insertAt(parent.subtodos, clamp(index, 0, parent.subtodos.length), removed),
    })) ?? [...rest, removed]
  );
}
