// What the layout animation plays after a change, from positions measured before and after it. Pure.

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** A drawn element after the change. */
export interface FlipEntry {
  readonly key: number;
  /** The key of the to-do it is drawn inside, null at root level. */
  readonly parentKey: number | null;
  readonly after: Point;
}

export type FlipStep =
  | { readonly key: number; readonly kind: "fade"; readonly delay: number }
  | { readonly key: number; readonly kind: "move"; readonly dx: number; readonly dy: number };

export const FADE_STAGGER_MS = 28;
export const FADE_STAGGER_MAX_MS = 280;
const MIN_MOVE_PX = 0.5;

/**
 * Entries are visited top first. New elements fade in (one by one in stagger mode) unless their parent
 * is new too; others move by their delta less their parent's, since the parent's move carries them.
 */
export function planFlip(
  entries: readonly FlipEntry[],
  before: ReadonlyMap<number, Point>,
  newKeys: ReadonlySet<number>,
  stagger: boolean,
): FlipStep[] {
  const after = new Map(entries.map((entry) => [entry.key, entry.after]));
  const delta = (key: number): Point | undefined => {
    const from = before.get(key);
    const to = after.get(key);
    return from && to ? { x: from.x - to.x, y: from.y - to.y } : undefined;
  };
  const steps: FlipStep[] = [];
  let fades = 0;
  for (const entry of [...entries].sort((a, b) => a.after.y - b.after.y)) {
    const parentNew = entry.parentKey !== null && newKeys.has(entry.parentKey);
    if (newKeys.has(entry.key)) {
      if (parentNew) continue;
      const delay = stagger ? Math.min(FADE_STAGGER_MS * fades, FADE_STAGGER_MAX_MS) : 0;
      fades += 1;
      steps.push({ key: entry.key, kind: "fade", delay });
      continue;
    }
    const own = delta(entry.key);
    if (!own) continue;
    const parent = entry.parentKey === null ? undefined : delta(entry.parentKey);
    const dx = own.x - (parent?.x ?? 0);
    const dy = own.y - (parent?.y ?? 0);
    if (Math.abs(dx) < MIN_MOVE_PX && Math.abs(dy) < MIN_MOVE_PX) continue;
    steps.push({ key: entry.key, kind: "move", dx, dy });
  }
  return steps;
}
