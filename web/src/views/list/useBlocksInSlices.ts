import type { RefObject } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Todo } from "../../store/types";
import { blocksToDraw } from "./blocksInSlices";
import type { DrawnBlocks } from "./blocksInSlices";
import { awaitSlices } from "./pendingBlocks";

/** Main-thread time one slice aims at at least, so that input and frames get through between slices. */
const SLICE_MS = 20;
const MAX_SLICE_MS = 100;
/** How near the view, in heights of the list, the room of the blocks still to come makes them drawn. */
const DRAW_AHEAD = "200%";

/**
 * How many of the top-level to-dos to draw now (see `blocksToDraw`). While some are left and their room
 * (`pending`) is within two heights of the list (`list`) from the view, the next slice is drawn after the
 * next frame; further down they wait until a scroll brings their room near, so a list of any length costs
 * what its view shows. `onSlice` runs after each slice is in the page. A slice is sized
 * from the time the last one took, to take as long as the frame between them did (and at least
 * `SLICE_MS`, at most `MAX_SLICE_MS`): each frame costs more as the list grows, and slices of a fixed time would make the whole
 * draw grow with the square of its length. A hidden page draws no frames, so the slices of a list drawn
 * at start wait for the window to be shown.
 *
 * `drawRest` draws all the blocks left at once, for what needs one of them now; `drawPendingBlocks`
 * (pendingBlocks.ts) reaches it from outside the list.
 */
export function useBlocksInSlices(
  active: readonly Todo[],
  onSlice: () => void,
  room: { list: RefObject<HTMLElement | null>; pending: RefObject<HTMLElement | null> },
  cards?: (todo: Todo) => number,
): { shown: number; drawRest: () => void } {
  const last = useRef<DrawnBlocks | null>(null);
  const step = useRef(20);
  const started = useRef<number | null>(null);
  const between = useRef({ ended: 0, gap: 0 });
  const restDrawn = useRef(false);
  const [, drawSlice] = useState(0);
  const shown = blocksToDraw(last.current, active, cards);
  last.current = { list: active, shown };
  const slice = useRef(onSlice);
  slice.current = onSlice;
  const [drawRest] = useState(() => () => {
    const now = last.current;
    if (!now || now.shown >= now.list.length) return;
    last.current = { ...now, shown: now.list.length };
    started.current = null;
    restDrawn.current = true;
    drawSlice((n) => n + 1);
  });

  useLayoutEffect(() => {
    if (started.current !== null) {
      const now = performance.now();
      const took = Math.max(1, now - started.current);
      const aim = Math.min(MAX_SLICE_MS, Math.max(SLICE_MS, between.current.gap));
      step.current = Math.max(5, Math.round((step.current * aim) / took));
      started.current = null;
      between.current.ended = now;
      slice.current();
    }
    if (restDrawn.current) {
      restDrawn.current = false;
      slice.current();
    }
    if (shown >= active.length) {
      between.current = { ended: 0, gap: 0 };
      return;
    }
    const done = awaitSlices(drawRest);
    let timer: ReturnType<typeof setTimeout> | undefined;
    let frame = 0;
    const drawNext = () => {
      frame = requestAnimationFrame(() => {
        timer = setTimeout(() => {
          const now = last.current;
          if (!now) return;
          last.current = { ...now, shown: Math.min(now.list.length, now.shown + step.current) };
          started.current = performance.now();
          if (between.current.ended > 0) between.current.gap = started.current - between.current.ended;
          drawSlice((n) => n + 1);
        });
      });
    };
    const pending = room.pending.current;
    let near: IntersectionObserver | undefined;
    if (pending && typeof IntersectionObserver === "function") {
      near = new IntersectionObserver(
        (entries) => {
          if (!entries.some((entry) => entry.isIntersecting)) {
            // Waiting for a scroll: the time until then is no frame between slices.
            between.current = { ended: 0, gap: 0 };
            return;
          }
          near?.disconnect();
          drawNext();
        },
        { root: room.list.current, rootMargin: `${DRAW_AHEAD} 0px` },
      );
      near.observe(pending);
    } else drawNext();
    return () => {
      done();
      near?.disconnect();
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  });

  return { shown, drawRest };
}
