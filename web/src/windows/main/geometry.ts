// The main window's shapes and places, in logical pixels. Monitors come in physical pixels with a
// scale factor; everything here divides by it first.

import type { Monitor, Position, Size } from "../../shell";

export const COLLAPSED_WIDTH = 62;
export const COLLAPSED_HEIGHT = 30;
export const COLLAPSED_SIZE: Size = { width: COLLAPSED_WIDTH, height: COLLAPSED_HEIGHT };
export const DEFAULT_SIZE: Size = { width: 400, height: 500 };
/** The default place lies this far left of and above the primary monitor's bottom-right corner. */
export const DEFAULT_INSET = { x: 420, y: 540 } as const;
/** Physical pixels of each monitor's right edge that do not count as a place to show the window on. */
export const RIGHT_EDGE_TRIM = 5;
export const ANCHOR_LEFT = 0.2;
export const ANCHOR_RIGHT = 0.8;

export interface Rect extends Position, Size {}

export interface Bounds {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export function monitorBounds(monitor: Monitor): Bounds {
  const s = monitor.scaleFactor;
  const left = monitor.position.x / s;
  const top = monitor.position.y / s;
  return {
    left,
    top,
    right: left + (monitor.size.width - RIGHT_EDGE_TRIM) / s,
    bottom: top + monitor.size.height / s,
  };
}

/** Whether the saved rectangle overlaps at least one monitor; no monitors means no. */
export function isOnSomeMonitor(rect: Rect, monitors: readonly Monitor[]): boolean {
  return monitors.some((monitor) => {
    const b = monitorBounds(monitor);
    return (
      rect.x < b.right && rect.x + rect.width > b.left && rect.y < b.bottom && rect.y + rect.height > b.top
    );
  });
}

/** Near the primary monitor's bottom-right corner; its position is deliberately not added. */
export function defaultPlace(primary: Monitor): Position {
  const s = primary.scaleFactor;
  return { x: primary.size.width / s - DEFAULT_INSET.x, y: primary.size.height / s - DEFAULT_INSET.y };
}

export function clampAnchor(relativeX: number): number {
  if (Number.isNaN(relativeX)) return 1;
  return Math.min(1, Math.max(0, relativeX));
}

/** How far the left edge moves on a collapse with this anchor (the opposite on an expand). */
function anchorShift(expandedWidth: number, anchor: number): number {
  if (anchor < ANCHOR_LEFT) return 0;
  if (anchor > ANCHOR_RIGHT) return expandedWidth - COLLAPSED_WIDTH;
  return anchor * (expandedWidth - COLLAPSED_WIDTH);
}

/** The pill's x when the expanded window at `x` collapses; the anchor's point stays put. */
export function collapsedX(x: number, expandedWidth: number, anchor: number): number {
  return x + anchorShift(expandedWidth, anchor);
}

/** The expanded window's x when the pill at `x` expands: the inverse of `collapsedX`. */
export function expandedX(x: number, expandedWidth: number, anchor: number): number {
  return x - anchorShift(expandedWidth, anchor);
}

/** The anchor of a double-click on the title bar: the pointer's relative x, 0.5 on a bar of no width. */
export function titleBarAnchor(pointerX: number, left: number, width: number): number {
  return width === 0 ? 0.5 : (pointerX - left) / width;
}

export function toLogical(value: Position, scale: number): Position;
export function toLogical(value: Size, scale: number): Size;
export function toLogical(value: Position | Size, scale: number): Position | Size {
  return "x" in value
    ? { x: value.x / scale, y: value.y / scale }
    : { width: value.width / scale, height: value.height / scale };
}
