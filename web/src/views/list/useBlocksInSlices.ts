import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Todo } from "../../store/types";
import { blocksToDraw } from "./blocksInSlices";
import type { DrawnBlocks } from "./blocksInSlices";

/** Main-thread time one slice aims at, so that input and frames get through between slices. */
const SLICE_MS = 20;

/**
 * How many of the top-level to-dos to draw now (see `blocksToDraw`). While some are left, the next
 * slice is drawn after the next frame, sized from the time the last one took; `onSlice` runs after
 * each slice is in the page.
 */
export function useBlocksInSlices(active: readonly Todo[], onSlice: () => void): number {
  const last = useRef<DrawnBlocks | null>(null);
  const step = useRef(20);
  const started = useRef<number | null>(null);
  const [, drawSlice] = useState(0);
  const shown = blocksToDraw(last.current, active);
  last.current = { list: active, shown };
  const slice = useRef(onSlice);
  slice.current = onSlice;

  useLayoutEffect(() => {
    if (started.current !== null) {
      const took = Math.max(1, performance.now() - started.current);
      step.current = Math.min(1000, Math.max(5, Math.round((step.current * SLICE_MS) / took)));
      started.current = null;
      slice.current();
    }
    if (shown >= active.length) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const now = last.current;
        if (!now) return;
        last.current = { ...now, shown: Math.min(now.list.length, now.shown + step.current) };
        started.current = performance.now();
        drawSlice((n) => n + 1);
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  });

  return shown;
}
