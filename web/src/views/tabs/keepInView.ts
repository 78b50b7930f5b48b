/** Space kept free beside the current tab when the strip scrolls to it. */
export const TAB_VIEW_MARGIN_PX = 24;

export interface StripView {
  /** The tab's edges, in the strip's content coordinates. */
  readonly tabLeft: number;
  readonly tabRight: number;
  readonly scrollLeft: number;
  readonly visibleWidth: number;
}

/** The scroll position that brings the tab into view with the margin, or null when it needs no move. */
export function scrollToKeepInView(view: StripView, margin = TAB_VIEW_MARGIN_PX): number | null {
  if (view.tabLeft < view.scrollLeft + margin) return view.tabLeft - margin;
  if (view.tabRight > view.scrollLeft + view.visibleWidth - margin)
    return view.tabRight - view.visibleWidth + margin;
  return null;
}
