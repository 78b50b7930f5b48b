// The all-done celebration: when the last open to-do of the view is ticked.

export const CHEER_TEXTS = [
  "All done! 🎉",
  "Nailed it! ✨",
  "List cleared! 🙌",
  "You crushed it! 💪",
  "Coffee break earned ☕",
  "Inbox zero vibes 🌴",
] as const;

export const CHEER_TOAST_MS = 2600;
export const RAIN_PIECES = 70;

/** One look at the view's progress: −1 as `viewKey` in Show all, else the workspace index. */
export interface ProgressObservation {
  readonly viewKey: number;
  readonly done: number;
  readonly total: number;
}

/** Switching views never celebrates, and neither does deleting the last open to-do. */
export function shouldCelebrate(
  previous: ProgressObservation | null,
  next: ProgressObservation,
  celebrations: boolean,
): boolean {
  return (
    previous !== null &&
    previous.viewKey === next.viewKey &&
    celebrations &&
    next.total > 0 &&
    next.done === next.total &&
    previous.done < previous.total &&
    next.done > previous.done
  );
}

/** `random` in [0, 1). */
export function pickCheer(random: number): string {
  const index = Math.min(CHEER_TEXTS.length - 1, Math.floor(random * CHEER_TEXTS.length));
  return CHEER_TEXTS[index] as string;
}
