// A tree that came from outside (a server snapshot, a replayed batch) holds new objects throughout.
// Handing back the previous tree's objects wherever nothing changed lets the views skip those to-dos,
// so a colleague's one edit redraws that to-do and its ancestors, not the whole list. Pure.

import type { Todo } from "../store/types";
import { SYNCED_FIELDS, fieldValue, indexTodos, sameValue, type IndexEntry } from "./ops";

const sameFields = (a: Todo, b: Todo) =>
  SYNCED_FIELDS.every((name) => sameValue(fieldValue(a, name), fieldValue(b, name)));

const sameItems = <T>(a: readonly T[], b: readonly T[]) =>
  a.length === b.length && a.every((item, index) => item === b[index]);

/**
 * `next`, with every to-do equal to the one of the same id in `previous` (subtree and all) taken from there.
 * Trees hold each id once; a subtree `next` already shares with `previous` is taken whole, unlooked at, and
 * the to-do of an id is first looked for where it stood, so only a tree whose to-dos moved is indexed.
 */
export function keepUnchanged(previous: readonly Todo[], next: readonly Todo[]): readonly Todo[] {
  if (previous === next) return next;
  let before: Map<number, IndexEntry> | undefined;
  const find = (todo: Todo, old: readonly Todo[] | undefined, at: number): Todo | undefined => {
    const there = old?.[at];
    if (there !== undefined && there.id === todo.id) return there;
    before ??= indexTodos(previous);
    return before.get(todo.id)?.todo;
  };
  const list = (todos: readonly Todo[], old: readonly Todo[] | undefined): readonly Todo[] => {
    if (todos === old) return old;
    const kept = todos.map((todo, at) => keep(todo, old, at));
    return old !== undefined && sameItems(kept, old) ? old : sameItems(kept, todos) ? todos : kept;
  };
  const keep = (todo: Todo, siblings: readonly Todo[] | undefined, at: number): Todo => {
    const old = find(todo, siblings, at);
    if (old === todo) return old;
    const subtodos = list(todo.subtodos, old?.subtodos);
    if (old !== undefined && old.subtodos === subtodos && sameFields(old, todo)) return old;
    return subtodos === todo.subtodos ? todo : { ...todo, subtodos };
  };
  return list(next, previous);
}
