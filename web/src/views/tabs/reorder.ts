// Drag to reorder, as pure rules: when a press becomes a drag, where a drop lands, and which workspace
// a release ends up on.

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** The workspace under the pointer and which half of it. */
export interface DropTarget {
  readonly wsIndex: number;
  readonly before: boolean;
}

export const DRAG_THRESHOLD_PX = 4;

/** A press becomes a drag only past 4 px on either axis; exactly 4 px is still a click. */
export function passedDragThreshold(press: Point, pointer: Point): boolean {
  return (
    Math.abs(pointer.x - press.x) > DRAG_THRESHOLD_PX || Math.abs(pointer.y - press.y) > DRAG_THRESHOLD_PX
  );
}

/** `before` when the pointer lies left of the element's horizontal middle. */
export function dropTargetAt(wsIndex: number, rect: { left: number; width: number }, x: number): DropTarget {
  return { wsIndex, before: x < rect.left + rect.width / 2 };
}

/** The store's `to` slot: in front of the target, or in front of the one after it. */
export function dropSlot(target: DropTarget): number {
  return target.before ? target.wsIndex : target.wsIndex + 1;
}

/** Where the store puts the dragged workspace for a drop at `to` (the same rule as `reorderWorkspaces`). */
export function movedIndex(from: number, to: number): number {
  if (to === from || to === from + 1) return from;
  return from < to ? to - 1 : to;
}
