import type { RefObject } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { SPRING_EASING, prefersReducedMotion } from "../../appearance";
import { planFlip } from "./flipPlan";
import type { FlipEntry, Point } from "./flipPlan";
import { measurePositions, rootBlockOf } from "./measure";

interface Memory {
  lastSignature: string | null;
  before: Map<number, Point> | null;
  handedOver: Map<number, Point> | null;
  lastKeys: ReadonlySet<number>;
  /** The animations this list started that may still run: what a new change cancels. */
  playing: Set<Animation>;
}

const FADE_KEYFRAMES: Keyframe[] = [
  { opacity: 0, transform: "translateY(-6px) scale(0.98)" },
  { opacity: 1, transform: "none" },
];

/** Top-level blocks kept fully drawn, with the number of moves inside each still playing. */
const heldBlocks = new WeakMap<HTMLElement, number>();

/**
 * A top-level block is normally clipped to its own box (the browser skips it while off screen); while
 * something inside it slides in from elsewhere, it is drawn whole.
 */
function drawWholeWhilePlaying(root: HTMLElement, animation: Animation): void {
  heldBlocks.set(root, (heldBlocks.get(root) ?? 0) + 1);
  root.classList.add("is-moving");
  let held = true;
  // A finished animation may still be cancelled later: release once.
  const release = () => {
    if (!held) return;
    held = false;
    const left = (heldBlocks.get(root) ?? 1) - 1;
    heldBlocks.set(root, left);
    if (left === 0) root.classList.remove("is-moving");
  };
  animation.addEventListener("finish", release);
  animation.addEventListener("cancel", release);
}

function keyOfBlock(element: Element | null | undefined): number | null {
  const raw = element?.getAttribute("data-id");
  const key = raw ? Number(raw) : NaN;
  return Number.isFinite(key) ? key : null;
}

/**
 * Animates every change of the list's layout signature after the first draw: positions are taken while
 * the draw begins (or handed over by a drop), the page changes, and before it is shown each element
 * plays from where it was.
 */
export function useLayoutAnimation(
  signature: string,
  listRef: RefObject<HTMLElement | null>,
  registry: ReadonlyMap<number, HTMLElement>,
): { handOver: (positions: Map<number, Point>) => void; adoptDrawn: () => void } {
  const memory = useRef<Memory>({
    lastSignature: null,
    before: null,
    handedOver: null,
    lastKeys: new Set(),
    playing: new Set(),
  });
  const m = memory.current;
  // Runs while the draw begins, before the page is changed.
  if (signature !== m.lastSignature && m.before === null) {
    m.before = m.handedOver ?? measurePositions(registry, listRef.current);
  }

  useLayoutEffect(() => {
    if (signature === m.lastSignature) return;
    // The list as it is first drawn (at start, or when the window expands) appears at once: measuring
    // and fading in every to-do would cost a start that grows with the list.
    const firstDraw = m.lastSignature === null;
    const before = m.before;
    m.before = null;
    m.handedOver = null;
    m.lastSignature = signature;
    const keys = new Set(registry.keys());
    const newKeys = new Set([...keys].filter((key) => !m.lastKeys.has(key)));
    m.lastKeys = keys;
    if (firstDraw || prefersReducedMotion()) return;
    if ((before === null || before.size === 0) && newKeys.size === 0) return;
    const stagger = keys.size > 0 && newKeys.size === keys.size;
    const play = (animation: Animation) => {
      m.playing.add(animation);
      const done = () => m.playing.delete(animation);
      animation.addEventListener("finish", done);
      animation.addEventListener("cancel", done);
    };

    // Only this list animates its elements; asking every element for its animations costs a walk of
    // the whole list.
    for (const animation of [...m.playing]) animation.cancel();
    m.playing.clear();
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
        play(
          element.animate(FADE_KEYFRAMES, {
            duration: 360,
            easing: SPRING_EASING,
            delay: step.delay,
            fill: "backwards",
          }),
        );
      } else {
        const animation = element.animate(
          [{ transform: `translate(${step.dx}px, ${step.dy}px)` }, { transform: "none" }],
          { duration: 420, easing: SPRING_EASING },
        );
        play(animation);
        const root = listRef.current && rootBlockOf(element, listRef.current);
        if (root && root !== element) drawWholeWhilePlaying(root, animation);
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
  // Blocks drawn later than their change (a long paste's slices) are no longer new at the next one.
  const adoptDrawn = useRef(() => {
    m.lastKeys = new Set(registry.keys());
  }).current;
  return { handOver, adoptDrawn };
}
