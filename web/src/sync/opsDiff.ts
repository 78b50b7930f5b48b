// The operations between two versions of a to-do tree: what the page queues for the server, and what
// others changed, for the undo history.

import type { Todo } from "../store/types";
import {
  SYNCED_FIELDS,
  fieldValue,
  indexTodos,
  sameIdOrder,
  sameValue,
  type DeleteOp,
  type FieldValue,
  type Op,
  type OrderOp,
  type PutOp,
} from "./ops";

/** The fields of `todo` whose values differ from `old`'s (from none, for a new to-do). */
function changedFields(todo: Todo, old: Todo | undefined): Record<string, FieldValue> {
  const fields: Record<string, FieldValue> = {};
  for (const name of SYNCED_FIELDS) {
    const value = fieldValue(todo, name);
    if (old ? !sameValue(value, fieldValue(old, name)) : value !== null) fields[name] = value;
  }
  return fields;
}

/**
 * The diff of two trees of one shape, every id at the same place under the same parent, which is its
 * puts of changed fields alone; a subtree both trees share is skipped. Undefined when the shapes differ.
 */
function sameShapeDiff(oldTree: readonly Todo[], newTree: readonly Todo[]): Op[] | undefined {
  const puts: PutOp[] = [];
  const walk = (olds: readonly Todo[], news: readonly Todo[], parentId: number | null): boolean => {
    if (olds === news) return true;
    if (olds.length !== news.length) return false;
    for (let at = 0; at < news.length; at += 1) {
      const old = olds[at] as Todo;
      const todo = news[at] as Todo;
      if (old === todo) continue;
      if (old.id !== todo.id) return false;
      const fields = changedFields(todo, old);
      if (Object.keys(fields).length > 0) puts.push({ type: "put", id: todo.id, parentId, fields });
      if (!walk(old.subtodos, todo.subtodos, todo.id)) return false;
    }
    return true;
  };
  return walk(oldTree, newTree, null) ? puts : undefined;
}

/**
 * The operations that turn the old tree into the new one: puts, then deletes, then orders. Each tree
 * holds an id once; trees that share subtrees cost what differs when no to-do moved.
 */
export function diffTodos(oldTree: readonly Todo[], newTree: readonly Todo[]): Op[] {
  return sameShapeDiff(oldTree, newTree) ?? diffByIndex(oldTree, newTree);
}

/** `diffTodos` the plain way: both trees indexed, every to-do of the new one compared. */
export function diffByIndex(oldTree: readonly Todo[], newTree: readonly Todo[]): Op[] {
  const oldIndex = indexTodos(oldTree);
  const newIndex = indexTodos(newTree);
  const puts: PutOp[] = [];
  const orders: OrderOp[] = [];
  if (!sameIdOrder(oldTree, newTree)) {
    orders.push({ type: "order", parentId: null, ids: newTree.map((todo) => todo.id) });
  }

  const walk = (list: readonly Todo[], parentId: number | null): void => {
    for (const todo of list) {
      const old = oldIndex.get(todo.id);
      const fields = changedFields(todo, old?.todo);
      if (!old) {
        puts.push({ type: "put", id: todo.id, parentId, new: true, fields });
      } else if (old.parentId !== parentId || Object.keys(fields).length > 0) {
        puts.push({ type: "put", id: todo.id, parentId, fields });
      }
      if (!sameIdOrder(old?.todo.subtodos ?? [], todo.subtodos)) {
        orders.push({ type: "order", parentId: todo.id, ids: todo.subtodos.map((child) => child.id) });
      }
      walk(todo.subtodos, todo.id);
    }
  };
  walk(newTree, null);

  const deletes: DeleteOp[] = [];
  for (const id of oldIndex.keys()) if (!newIndex.has(id)) deletes.push({ type: "delete", id });
  return [...puts, ...deletes, ...orders];
}
