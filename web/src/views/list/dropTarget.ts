// Where a dragged to-do would land, from the pointer and the drawn cards. Pure, in viewport pixels.

import { MAX_DEPTH } from "../../store/repair";

/** Pixels per nesting level. */
export const NESTING_STEP = 20;
/** The list's inner space at the sides; the drop line keeps clear of it. */
const LIST_INSET = 8;

/** A drawn to-do that can take part in a drop (the dragged subtree is never one). */
export interface DropCandidate {
  readonly id: number;
  readonly depth: number;
  readonly parentId: number | null;
  readonly top: number;
  readonly bottom: number;
  readonly middle: number;
  readonly left: number;
}

export interface ListBox {
  readonly left: number;
  readonly right: number;
  readonly top: number;
}

export interface DropPlace {
  /** null for root level. */
  readonly parentId: number | null;
  /** Among the target list's to-dos once the dragged one is taken out. */
  readonly index: number;
  /** The card to mark as taking the drop as its first child. */
  readonly dropParentId: number | null;
  readonly indicator: { readonly left: number; readonly top: number; readonly width: number };
}

/**
 * `levels`: those of the dragged to-do's subtree, itself included; it never lands where its deepest
 * to-do would pass the depth cap, and a slot with no level left for it (the to-do below it too deep)
 * takes no drop: null.
 */
export function computeDropTarget(
  candidates: readonly DropCandidate[],
  x: number,
  y: number,
  list: ListBox,
  levels = 1,
): DropPlace | null {
  if (candidates.length === 0) {
    const left = list.left + LIST_INSET;
    return {
      parentId: null,
      index: 0,
      dropParentId: null,
      indicator: { left, top: list.top + 6, width: Math.max(0, list.right - LIST_INSET - left) },
    };
  }
  let slot = candidates.findIndex((candidate) => candidate.middle > y);
  if (slot === -1) slot = candidates.length;
  const above = slot > 0 ? candidates[slot - 1] : undefined;
  const below = candidates[slot];
  const deepest = Math.min(above ? above.depth + 1 : 0, MAX_DEPTH - levels);
  const shallowest = below ? below.depth : 0;
  if (shallowest > deepest) return null;
  const base = candidates.find((candidate) => candidate.depth === 0)?.left ?? list.left + LIST_INSET;
  // Math.round takes halves up, so the level changes 10 px before each step.
  const level = Math.max(Math.min(Math.round((x - base) / NESTING_STEP), deepest), shallowest);

  const left = base + level * NESTING_STEP;
  const indicator = {
    left,
    width: Math.max(0, list.right - LIST_INSET - left),
    top:
      above && below
        ? (above.bottom + below.top) / 2
        : above
          ? above.bottom + 3
          : (below as DropCandidate).top - 3,
  };
  if (!above) return { parentId: null, index: 0, dropParentId: null, indicator };
  if (level === above.depth + 1) return { parentId: above.id, index: 0, dropParentId: above.id, indicator };

  let s = slot - 1;
  while (s > 0 && (candidates[s] as DropCandidate).depth > level) s -= 1;
  const sibling = candidates[s] as DropCandidate;
  let index = 1;
  for (let i = 0; i < s; i += 1)
    if ((candidates[i] as DropCandidate).parentId === sibling.parentId) index += 1;
  return { parentId: sibling.parentId, index, dropParentId: null, indicator };
}

/** Edge zones of the list in which a drag scrolls it: −1 up, 1 down, 0 not at all. */
export const AUTO_SCROLL_ZONE = 36;
export const AUTO_SCROLL_STEP = 8;

export function autoScrollDirection(
  y: number,
  list: { readonly top: number; readonly bottom: number },
): -1 | 0 | 1 {
  if (y - list.top < AUTO_SCROLL_ZONE) return -1;
  if (list.bottom - y < AUTO_SCROLL_ZONE) return 1;
  return 0;
}
