// Where keyboard focus goes between to-dos, decided apart from the DOM.

import { findTodo, type Todo } from "../../store";

/** The to-do that holds focus and the one that held it before. */
export interface FocusMemo {
  readonly current: number | null;
  readonly previous: number | null;
}

export const EMPTY_FOCUS_MEMO: FocusMemo = { current: null, previous: null };

/** A newly focused to-do becomes current; focus moving inside the same to-do changes nothing. */
export function rememberFocus(memo: FocusMemo, id: number | null): FocusMemo {
  if (id === null || id === memo.current) return memo;
  return { current: id, previous: memo.current };
}

/** One element carrying a to-do id, in document order. */
export interface FocusEntry {
  readonly id: number;
  /** The deleted to-do's own element or one inside it. */
  readonly withinVictim: boolean;
}

/**
 * Where focus goes when a to-do is deleted: the other remembered to-do, else the element just before
 * it, else the first one after it that is not inside it.
 */
export function deleteFocusTarget(
  entries: readonly FocusEntry[],
  victimId: number,
  memo: FocusMemo,
): number | null {
  const at = entries.findIndex((entry) => entry.id === victimId);
  if (at < 0) return null;
  const other = memo.current === victimId ? memo.previous : memo.current;
  if (other !== null && entries.some((entry) => entry.id === other && !entry.withinVictim)) return other;
  const before = entries[at - 1];
  if (before) return before.id;
  return entries.slice(at + 1).find((entry) => !entry.withinVictim)?.id ?? null;
}

/** The top-level to-do of the view whose subtree holds the id, itself included. */
export function topLevelAncestor(todos: readonly Todo[], id: number): number | null {
  return todos.find((todo) => todo.id === id || findTodo(todo.subtodos, id) !== undefined)?.id ?? null;
}
