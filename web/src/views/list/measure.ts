import type { Point } from "./flipPlan";

/** The element whose box stands for a registered block: a to-do's card, a Completed header's row. */
export function cardOf(element: HTMLElement): HTMLElement {
  return (element.firstElementChild as HTMLElement | null) ?? element;
}

/**
 * Top-left corners of the registered blocks' cards, relative to the list with its scroll offset added,
 * so scrolling alone never counts as movement. Hidden blocks (height 0) are left out.
 */
export function measurePositions(
  registry: ReadonlyMap<number, HTMLElement>,
  list: HTMLElement | null,
): Map<number, Point> {
  const positions = new Map<number, Point>();
  if (!list) return positions;
  const origin = list.getBoundingClientRect();
  for (const [key, element] of registry) {
    const box = cardOf(element).getBoundingClientRect();
    if (box.height === 0) continue;
    positions.set(key, pointIn(box, origin, list));
  }
  return positions;
}

export function pointIn(box: DOMRect, origin: DOMRect, list: HTMLElement): Point {
  return { x: box.left - origin.left, y: box.top - origin.top + list.scrollTop };
}
