import type { Point } from "./flipPlan";

/** The element whose box stands for a registered block: a to-do's card, a Completed header's row. */
export function cardOf(element: HTMLElement): HTMLElement {
  return (element.firstElementChild as HTMLElement | null) ?? element;
}

/** The block at the list's top level that holds the element (the element itself when it is one). */
export function rootBlockOf(element: HTMLElement, list: HTMLElement): HTMLElement | null {
  let node: HTMLElement | null = element;
  while (node && node.parentElement !== list) node = node.parentElement;
  return node;
}

/**
 * Top-left corners of the registered blocks' cards, relative to the list with its scroll offset added,
 * so scrolling alone never counts as movement. Hidden blocks (height 0) are left out, and so is every
 * top-level block more than a screen away from the view, with all it holds: the browser does not lay
 * those out until they come near (measuring one would lay it out), and nobody would see them move.
 */
export function measurePositions(
  registry: ReadonlyMap<number, HTMLElement>,
  list: HTMLElement | null,
): Map<number, Point> {
  const positions = new Map<number, Point>();
  if (!list) return positions;
  const origin = list.getBoundingClientRect();
  const nearView = new Map<HTMLElement, boolean>();
  const isNearView = (root: HTMLElement) => {
    let near = nearView.get(root);
    if (near === undefined) {
      const box = root.getBoundingClientRect();
      near = box.bottom >= origin.top - origin.height && box.top <= origin.bottom + origin.height;
      nearView.set(root, near);
    }
    return near;
  };
  for (const [key, element] of registry) {
    const root = rootBlockOf(element, list);
    if (root && !isNearView(root)) continue;
    const box = cardOf(element).getBoundingClientRect();
    if (box.height === 0) continue;
    positions.set(key, pointIn(box, origin, list));
  }
  return positions;
}

export function pointIn(box: DOMRect, origin: DOMRect, list: HTMLElement): Point {
  return { x: box.left - origin.left, y: box.top - origin.top + list.scrollTop };
}
