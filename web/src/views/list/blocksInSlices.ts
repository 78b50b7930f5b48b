// When a list grows at its end by thousands of to-dos at once (a paste, an import, another member's
// paste), or is first drawn that long (the start, an expand from the pill), drawing every block in one
// go blocks the page for seconds; the blocks beyond the first screenful are drawn in later slices
// instead. Pure.
import type { Todo } from "../../store/types";

/** A growth by more top-level blocks than this is drawn in slices. */
export const MANY_NEW_BLOCKS = 200;
/** Top-level blocks of such a growth drawn at once: more than any window shows. */
export const FIRST_NEW_BLOCKS = 40;

export interface DrawnBlocks {
  /** The top-level to-dos of the last draw. */
  readonly list: readonly Todo[];
  /** How many of them were drawn, from the first. */
  readonly shown: number;
}

const NOTHING_DRAWN: DrawnBlocks = { list: [], shown: 0 };

/**
 * How many of `now`'s top-level to-dos to draw. All of them, unless the list only grew since the last
 * draw (its drawn blocks are still its first ones) and either grew by many or is still drawing slices.
 * The first draw is a growth from nothing.
 */
export function blocksToDraw(last: DrawnBlocks | null, now: readonly Todo[]): number {
  const { list, shown } = last ?? NOTHING_DRAWN;
  const slicing = shown < list.length;
  if (!slicing && now.length - shown <= MANY_NEW_BLOCKS) return now.length;
  if (now.length < shown) return now.length;
  for (let i = 0; i < shown; i++) if (list[i]?.id !== now[i]?.id) return now.length;
  return slicing ? shown : shown + FIRST_NEW_BLOCKS;
}

/** Room to keep for the blocks not drawn yet: every to-do in them one card high. */
export function pendingHeight(pending: readonly Todo[], rowHeight: number): number {
  const count = (todos: readonly Todo[]): number =>
    todos.reduce((sum, todo) => sum + 1 + count(todo.subtodos), 0);
  return count(pending) * rowHeight;
}
