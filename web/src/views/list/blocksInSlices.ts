// When a list grows at its end by thousands of to-dos at once (a paste, an import, another member's
// paste), or is first drawn that long (the start, an expand from the pill), drawing every block in one
// go blocks the page for seconds; the blocks beyond the first screenful are drawn in later slices
// instead. Pure.
import type { Todo } from "../../store/types";

/** A growth by more top-level blocks than this is drawn in slices. */
export const MANY_NEW_BLOCKS = 200;
/** To-do cards of such a growth drawn at once: more than any window shows. */
export const FIRST_NEW_CARDS = 40;

export interface DrawnBlocks {
  /** The top-level to-dos of the last draw. */
  readonly list: readonly Todo[];
  /** How many of them were drawn, from the first. */
  readonly shown: number;
}

const NOTHING_DRAWN: DrawnBlocks = { list: [], shown: 0 };

/** The cards a top-level to-do's block draws: its own and those of its sub-to-dos not folded away. */
export function cardsOf(todo: Todo, collapsed: ReadonlySet<number>): number {
  if (collapsed.has(todo.id)) return 1;
  return todo.subtodos.reduce((sum, child) => sum + cardsOf(child, collapsed), 1);
}

/**
 * How many of `now`'s top-level to-dos to draw. All of them, unless the list only grew since the last
 * draw (its drawn blocks are still its first ones) and either grew by many or is still drawing slices,
 * or it is a long list in place of the last one.
 * The first draw is a growth from nothing; a growth starts with the blocks that hold `FIRST_NEW_CARDS`
 * cards (`cards` counts a block's).
 */
export function blocksToDraw(
  last: DrawnBlocks | null,
  now: readonly Todo[],
  cards: (todo: Todo) => number = () => 1,
): number {
  const { list, shown } = replaces(last, now) ? NOTHING_DRAWN : (last ?? NOTHING_DRAWN);
  const slicing = shown < list.length;
  if (!slicing && now.length - shown <= MANY_NEW_BLOCKS) return now.length;
  if (now.length < shown) return now.length;
  for (let i = 0; i < shown; i++) if (list[i]?.id !== now[i]?.id) return now.length;
  if (slicing) return shown;
  let drawn = shown;
  for (let count = 0; drawn < now.length && count < FIRST_NEW_CARDS; drawn += 1)
    count += cards(now[drawn] as Todo);
  return drawn;
}

/**
 * Whether `now` shares no block with the last draw (an import, another workspace): it is drawn as a
 * first draw is. Only a long list is looked at, and only when its first block changed.
 */
function replaces(last: DrawnBlocks | null, now: readonly Todo[]): boolean {
  if (last === null || last.list.length === 0 || now.length <= MANY_NEW_BLOCKS) return false;
  if (last.list[0]?.id === now[0]?.id) return false;
  const drawn = new Set(last.list.map((todo) => todo.id));
  return now.every((todo) => !drawn.has(todo.id));
}

/** Room to keep for the blocks not drawn yet: every to-do in them one card high. */
export function pendingHeight(pending: readonly Todo[], rowHeight: number): number {
  const count = (todos: readonly Todo[]): number =>
    todos.reduce((sum, todo) => sum + 1 + count(todo.subtodos), 0);
  return count(pending) * rowHeight;
}
