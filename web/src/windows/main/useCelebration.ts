import { useEffect, useRef, useState } from "preact/hooks";
import { rainConfetti } from "../../appearance";
import { CHEER_TOAST_MS, RAIN_PIECES, pickCheer, shouldCelebrate } from "./celebration";
import type { ProgressObservation } from "./celebration";

export interface CheerToast {
  readonly key: number;
  readonly text: string;
}

/** Confetti and a cheer when the view's progress earns one (`shouldCelebrate`); the cheer goes after its time. */
export function useCelebration(
  viewKey: number,
  progress: { readonly done: number; readonly total: number },
  celebrations: boolean,
): CheerToast | null {
  const [cheer, setCheer] = useState<CheerToast | null>(null);
  const observed = useRef<ProgressObservation | null>(null);
  useEffect(() => {
    const next = { viewKey, done: progress.done, total: progress.total };
    const celebrate = shouldCelebrate(observed.current, next, celebrations);
    observed.current = next;
    if (!celebrate) return;
    rainConfetti(RAIN_PIECES);
    setCheer({ key: Date.now(), text: pickCheer(Math.random()) });
  }, [viewKey, progress.done, progress.total, celebrations]);
  useEffect(() => {
    if (!cheer) return;
    const timer = setTimeout(() => setCheer(null), CHEER_TOAST_MS);
    return () => clearTimeout(timer);
  }, [cheer]);

  return cheer;
}
