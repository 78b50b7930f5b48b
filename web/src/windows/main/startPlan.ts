// What the main window's start decides from storage and the changelog flag, before any shell call.

import type { Size } from "../../shell";
import { DEFAULT_SIZE, clampAnchor, type Rect } from "./geometry";
import type { WindowState } from "./windowStorage";

export interface StartInputs {
  readonly record: WindowState | null;
  readonly pinned: boolean;
  readonly collapsed: boolean;
  /** The host's answer; "" (or a failure) means "What's new" is not due. */
  readonly changelogFlag: string;
}

export interface StartPlan {
  /** The version "What's new" runs since, or null when it is not due. */
  readonly whatsNewSince: string | null;
  /** Collapsed as stored, except that a due "What's new" starts expanded (storage left as it is). */
  readonly startCollapsed: boolean;
  readonly pinned: boolean;
  /** The saved expanded rectangle when the record has both `x` and `y`. */
  readonly savedRect: Rect | null;
  /** The expanded size the window takes, when the record names one. */
  readonly expandedSize: Size | null;
  /** The stored anchor of the last collapse, when starting collapsed and the record has one. */
  readonly collapseAnchor: number | null;
}

const nonZero = (value: number | undefined): value is number => value !== undefined && value !== 0;

/** The saved expanded rectangle when the record has both `x` and `y`. */
export function savedRectOf(record: WindowState | null): Rect | null {
  const r = record ?? {};
  return r.x !== undefined && r.y !== undefined
    ? { x: r.x, y: r.y, width: r.width ?? DEFAULT_SIZE.width, height: r.height ?? DEFAULT_SIZE.height }
    : null;
}

export function planStart({ record, pinned, collapsed, changelogFlag }: StartInputs): StartPlan {
  const whatsNewSince = changelogFlag === "" ? null : changelogFlag;
  const startCollapsed = collapsed && whatsNewSince === null;
  const r = record ?? {};
  const savedRect = savedRectOf(record);
  let expandedSize: Size | null =
    nonZero(r.width) && nonZero(r.height) ? { width: r.width, height: r.height } : null;
  let collapseAnchor: number | null = null;
  if (startCollapsed) {
    if (r.originalWidth !== undefined || r.width !== undefined)
      expandedSize = {
        width: r.originalWidth ?? r.width ?? DEFAULT_SIZE.width,
        height: r.originalHeight ?? r.height ?? DEFAULT_SIZE.height,
      };
    if (r.collapseRelativeX !== undefined) collapseAnchor = clampAnchor(r.collapseRelativeX);
  }
  return { whatsNewSince, startCollapsed, pinned, savedRect, expandedSize, collapseAnchor };
}
