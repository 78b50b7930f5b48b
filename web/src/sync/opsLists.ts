// The list helpers of the change operations: an order operation's merge, a queue's compaction, the copy
// without the Show all view's colours. Pure; the sync server bundles this file, so it imports only types.

import type { Todo } from "../store/types";
import type { Op } from "./ops";

/**
 * A child list's order after an order operation: the named ids that the list holds, in the operation's
 * order; every other id of the list right after the id it followed before (at the front when it was first).
 */
export function mergeOrder(current: readonly number[], ids: readonly number[]): number[] {
  const present = new Set(current);
  const placed = new Set<number>();
  // A singly linked list, so that each insertion after a known id costs nothing.
  const next = new Map<number, number | null>();
  let head: number | null = null;
  let tail: number | null = null;
  for (const id of ids) {
    if (!present.has(id) || placed.has(id)) continue;
    placed.add(id);
    next.set(id, null);
    if (tail === null) head = id;
    else next.set(tail, id);
    tail = id;
  }
  let previous: number | null = null;
  for (const id of current) {
    if (!placed.has(id)) {
      placed.add(id);
      if (previous === null) {
        next.set(id, head);
        head = id;
      } else {
        next.set(id, next.get(previous) ?? null);
        next.set(previous, id);
      }
    }
    previous = id;
  }
  const result: number[] = [];
  for (let at = head; at !== null; at = next.get(at) ?? null) result.push(at);
  return result;
}

/** Shortens a queue by merging neighbours: puts of one id under one parent, orders of one parent. */
export function compactOps(ops: readonly Op[]): Op[] {
  const out: Op[] = [];
  for (const op of ops) {
    const last = out[out.length - 1];
    if (last?.type === "put" && op.type === "put" && last.id === op.id && last.parentId === op.parentId) {
      out[out.length - 1] = {
        type: "put",
        id: last.id,
        parentId: last.parentId,
        ...(last.new === true || op.new === true ? { new: true as const } : {}),
        fields: { ...last.fields, ...op.fields },
      };
    } else if (last?.type === "order" && op.type === "order" && last.parentId === op.parentId) {
      out[out.length - 1] = op;
    } else {
      out.push(op);
    }
  }
  return out;
}

/** A copy of the tree without the Show all view's `workspaceColor` on any to-do. */
export function stripWorkspaceColor(tree: readonly Todo[]): Todo[] {
  return tree.map((todo) => {
    const { workspaceColor: _colour, ...rest } = todo;
    return { ...rest, subtodos: stripWorkspaceColor(todo.subtodos) };
  });
}
