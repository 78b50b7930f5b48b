// Which rows of a long scrolling list to draw: those within reach of the view, with the space of the
// others above and below them. Pure.

/** A one-line row of the paste dialog; rows not yet drawn are counted at this. */
export const ROW_HEIGHT = 28;
/** Drawn beyond each edge of the view, so that scrolling and Tab find the next rows already there. */
export const OVERSCAN_PX = 12 * ROW_HEIGHT;

export interface RowWindow {
  /** The first drawn row. */
  readonly start: number;
  /** The row after the last drawn one. */
  readonly end: number;
  /** The height of the rows before `start`. */
  readonly before: number;
  /** The height of the rows from `end` on. */
  readonly after: number;
}

/**
 * The rows from the one that reaches into `top - overscan` to the one that starts before
 * `top + view + overscan`, `top` and `view` in pixels from the first row's top.
 */
export function rowWindow(
  count: number,
  heightOf: (index: number) => number,
  top: number,
  view: number,
  overscan = OVERSCAN_PX,
): RowWindow {
  const from = top - overscan;
  const to = top + view + overscan;
  let y = 0;
  let index = 0;
  while (index < count && y + heightOf(index) <= from) y += heightOf(index++);
  const start = index;
  const before = y;
  while (index < count && y < to) y += heightOf(index++);
  const end = index;
  let after = 0;
  while (index < count) after += heightOf(index++);
  return { start, end, before, after };
}
