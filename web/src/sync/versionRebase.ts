// One batch applied to every version of an undo history (the others' change reaching each entry).
// The versions share most of their to-dos, and the results keep sharing them: what a version shares
// with one before it costs nothing again, so a remote change costs what the versions differ in. Pure.

import type { Todo } from "../store/types";
import { applyShared, hitFinder, namedIds, type Op, type RootHits } from "./ops";
import { VersionTwins } from "./versionTwins";

/**
 * The ids of every to-do below a child list, by the list's identity: a list stays the same object while
 * nothing in it changes, so each batch after the first looks at it once instead of searching it.
 */
const idsBelow = new WeakMap<readonly Todo[], ReadonlySet<number>>();

function idsIn(list: readonly Todo[]): ReadonlySet<number> {
  let ids = idsBelow.get(list);
  if (ids === undefined) {
    const found = new Set<number>();
    for (const todo of list) {
      found.add(todo.id);
      if (todo.subtodos.length > 0) for (const id of idsIn(todo.subtodos)) found.add(id);
    }
    idsBelow.set(list, (ids = found));
  }
  return ids;
}

function holdsAny(ids: ReadonlySet<number>, named: ReadonlySet<number>): boolean {
  if (named.size > ids.size) return [...ids].some((id) => named.has(id));
  for (const id of named) if (ids.has(id)) return true;
  return false;
}

/**
 * Applies one batch to many trees that share subtrees (the versions of an undo history): each result
 * copies only the paths to what the batch changes, and a subtree already searched in an earlier tree
 * is not searched again.
 */
export function opsApplier(ops: readonly Op[]): (tree: readonly Todo[]) => readonly Todo[] {
  if (ops.length === 0) return (tree) => tree;
  const named = namedIds(ops);
  const find = hitFinder(named, (list) => holdsAny(idsIn(list), named));
  const twins = new VersionTwins();
  const edits = fieldEdits(ops);
  const whole = (tree: readonly Todo[], found: readonly RootHits[]) =>
    applyShared(
      tree,
      ops,
      found.flatMap((root) => root.hits),
      twins,
    );
  if (edits === undefined) return (tree) => whole(tree, find(tree));
  // A batch that only sets fields changes each root to-do by what is below it alone: a root met in an
  // earlier version takes the result it had there, and only the roots that hold a named to-do are looked at.
  const rebased = new WeakMap<Todo, Todo>();
  return (tree) => {
    const roots = find(tree);
    if (!settlesInPlace(roots, edits)) return whole(tree, roots);
    let result: Todo[] | undefined;
    for (const { at, hits } of roots) {
      const todo = tree[at] as Todo;
      let after = rebased.get(todo);
      if (after === undefined) {
        after = (applyShared([todo], ops, hits)[0] ?? todo) as Todo;
        rebased.set(todo, after);
      }
      if (after !== todo) (result ??= [...tree])[at] = after;
    }
    return result ?? tree;
  };
}

/** The parent each put of the batch names, by id, when every operation is a put of an existing to-do. */
function fieldEdits(ops: readonly Op[]): ReadonlyMap<number, number | null> | undefined {
  const parents = new Map<number, number | null>();
  for (const op of ops) {
    if (op.type !== "put" || op.new === true) return undefined;
    // Two puts of one id under different parents may move it.
    if (parents.has(op.id) && parents.get(op.id) !== op.parentId) return undefined;
    parents.set(op.id, op.parentId);
  }
  return parents;
}

/**
 * Whether the puts of a batch of field edits only set fields in this tree: each to-do a put names is
 * there once, under the parent the put names, so none moves.
 */
function settlesInPlace(roots: readonly RootHits[], edits: ReadonlyMap<number, number | null>): boolean {
  const met = new Set<number>();
  for (const { hits } of roots) {
    for (const hit of hits) {
      const todo = hit[hit.length - 1] as Todo;
      const parentId = edits.get(todo.id);
      if (parentId === undefined) continue;
      if (met.has(todo.id) || parentId !== (hit[hit.length - 2]?.id ?? null)) return false;
      met.add(todo.id);
    }
  }
  return true;
}
