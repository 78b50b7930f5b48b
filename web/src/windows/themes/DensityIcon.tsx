/** Bars across a 16 × 16 grid, drawn at 12 px; `bars` are the bars' top edges, `h` their height. */
export function DensityIcon({ bars, h }: { bars: readonly number[]; h: number }) {
  return (
    <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true">
      {bars.map((y) => (
        <rect key={y} x="1" y={y} width="14" height={h} rx={h / 2} fill="currentColor" />
      ))}
    </svg>
  );
}

export const NORMAL_BARS = [2, 7, 12] as const;
export const COMPACT_BARS = [1.5, 4.5, 7.5, 10.5, 13.5] as const;
