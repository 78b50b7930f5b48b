export interface ProgressRingProps {
  readonly done: number;
  readonly total: number;
}

const RADIUS = 6;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** The title bar's count of done to-dos: a ring filling clockwise from the top, or a check when all are done. */
export function ProgressRing({ done, total }: ProgressRingProps) {
  const percent = total === 0 ? 0 : (done / total) * 100;
  const allDone = total > 0 && done === total;
  return (
    <div
      class="titlebar-progress flex shrink-0 items-center gap-1.5"
      title={allDone ? "Everything's done!" : `${done} of ${total} done`}
      data-testid="progress-ring"
    >
      {allDone ? (
        <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true">
          <rect x="1" y="1" width="14" height="14" rx="4" fill="var(--accent)" />
          <path
            d="M4.5 8.2l2.3 2.3 4.7-4.9"
            fill="none"
            stroke="rgb(var(--zinc-950))"
            stroke-width="2"
            stroke-linecap="round"
            stroke-linejoin="round"
          />
        </svg>
      ) : (
        <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" class="-rotate-90">
          <circle cx="8" cy="8" r={RADIUS} fill="none" stroke="rgb(var(--fg) / 0.1)" stroke-width="2.5" />
          <circle
            cx="8"
            cy="8"
            r={RADIUS}
            fill="none"
            stroke="var(--accent)"
            stroke-width="2.5"
            stroke-linecap={percent > 0 ? "round" : "butt"}
            stroke-dasharray={CIRCUMFERENCE}
            stroke-dashoffset={CIRCUMFERENCE * (1 - percent / 100)}
            style={{ transition: "stroke-dashoffset 0.6s var(--ease-out-expo)" }}
          />
        </svg>
      )}
      <span class={`titlebar-count text-[11px] tabular-nums ${allDone ? "text-accent" : "text-zinc-400"}`}>
        {done}/{total}
      </span>
    </div>
  );
}
