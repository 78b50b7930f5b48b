import type { RefObject } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { SPRING_EASING, prefersReducedMotion } from "../../appearance";
import { planFlip } from "./flipPlan";
import type { FlipEntry, Point } from "./flipPlan";
import { measurePositions } from "./measure";

interface Memory {
  lastSignature: string | null;
  before: Map<number, Point> | null;
  handedOver: Map<number, Point> | null;
  lastKeys: ReadonlySet<number>;
}

const FADE_KEYFRAMES: Keyframe[] = [
  { opacity: 0, transform: "translateY(-6px) scale(0.98)" },
  { opacity: 1, transform: "none" },
];

function keyOfBlock(element: Element | null | undefined): number | null {
  const raw = element?.getAttribute("data-id");
  const key = raw ? Number(raw) : NaN;
  return Number.isFinite(key) ? key : null;
}

/**
 * Animates every change of the list's layout signature: positions are taken while the draw begins (or
 * handed over by a drop), the page changes, and before it is shown each element plays from where it was.
 */
export function useLayoutAnimation(
  signature: string,
  listRef: RefObject<HTMLElement | null>,
  registry: ReadonlyMap<number, HTMLElement>,
): { handOver: (positions: Map<number, Point>) => void } {
  const memory = useRef<Memory>({ lastSignature: null, before: null, handedOver: null, lastKeys: new Set() });
  const m = memory.current;
  // Runs while the draw begins, before the page is changed.
  if (signature !== m.lastSignature && m.before === null) {
    m.before = m.handedOver ?? measurePositions(registry, listRef.current);
  }

  useLayoutEffect(() => {
    if (signature === m.lastSignature) return;
    const before = m.before;
    m.before = null;
    m.handedOver = null;
    m.lastSignature = signature;
    const keys = new Set(registry.keys());
    const newKeys = new Set([...keys].filter((key) => !m.lastKeys.has(key)));
    m.lastKeys = keys;
    if (prefersReducedMotion()) return;
    if ((before === null || before.size === 0) && newKeys.size === 0) return;
    const stagger = keys.size > 0 && newKeys.size === keys.size;

    for (const element of registry.values())
      for (const animation of element.getAnimations()) animation.cancel();
    const after = measurePositions(registry, listRef.current);
    const entries: FlipEntry[] = [];
    for (const [key, element] of registry) {
      const point = after.get(key);
      if (!point) continue;
      entries.push({
        key,
        after: point,
        parentKey: keyOfBlock(element.parentElement?.closest(".todo-item")),
      });
    }
    for (const step of planFlip(entries, before ?? new Map(), newKeys, stagger)) {
      const element = registry.get(step.key);
      if (!element) continue;
      if (step.kind === "fade") {
        element.animate(FADE_KEYFRAMES, {
          duration: 360,
          easing: SPRING_EASING,
          delay: step.delay,
          fill: "backwards",
        });
      } else {
        element.animate([{ transform: `translate(${step.dx}px, ${step.dy}px)` }, { transform: "none" }], {
          duration: 420,
          easing: SPRING_EASING,
        });
      }
    }
  });

  const handOver = useRef((positions: Map<number, Point>) => {
    m.handedOver = positions;
    // Dropped again when no draw used it, so a refused move never animates a later change from here.
    requestAnimationFrame(() => {
      if (m.handedOver === positions) m.handedOver = null;
    });
  }).current;
  return { handOver };
}
