/** Where a scrolling box shows a child: along one axis, in the box's content coordinates. */
export interface ScrollView {
  /** The child's edges. */
  readonly start: number;
  readonly end: number;
  readonly scroll: number;
  readonly visible: number;
}

/** Space kept free before and after the child: what covers the box's edges (a fade, a handle). */
export interface ViewMargins {
  readonly before: number;
  readonly after: number;
}

/**
 * The scroll position that brings the child into view clear of the margins, or null when it needs no
 * move. A child longer than the room keeps its start in sight.
 */
export function scrollToKeepInView(view: ScrollView, margins: ViewMargins): number | null {
  if (view.start < view.scroll + margins.before) return view.start - margins.before;
  if (view.end > view.scroll + view.visible - margins.after)
    return Math.min(view.end - view.visible + margins.after, view.start - margins.before);
  return null;
}
