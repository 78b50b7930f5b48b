/** Two tilted cards with check marks and three sparkles; the stylesheet floats and twinkles them. */
export function EmptyListIllustration() {
  const rows = [
    { y: 22, done: true },
    { y: 36, done: false },
    { y: 50, done: false },
  ];
  return (
    <svg width={96} height={80} viewBox="0 0 96 80" fill="none" aria-hidden="true">
      <rect
        x={30}
        y={12}
        width={44}
        height={54}
        rx={8}
        transform="rotate(10 52 39)"
        fill="rgb(var(--zinc-800))"
        stroke="rgb(var(--fg) / 0.08)"
      />
      <g class="empty-float">
        <g transform="rotate(-8 46 40)">
          <rect
            x={22}
            y={12}
            width={48}
            height={56}
            rx={8}
            fill="rgb(var(--zinc-900))"
            stroke="rgb(var(--fg) / 0.12)"
          />
          {rows.map(({ y, done }) => (
            <g key={y}>
              <circle
                cx={32}
                cy={y + 4}
                r={4}
                fill={done ? "var(--accent)" : "none"}
                stroke={done ? "var(--accent)" : "rgb(var(--zinc-600))"}
                stroke-width={1.5}
              />
              {done && (
                <path
                  d={`M30.2 ${y + 4.2} l1.3 1.3 2.4-2.6`}
                  stroke="rgb(var(--zinc-950))"
                  stroke-width={1.4}
                  stroke-linecap="round"
                  stroke-linejoin="round"
                />
              )}
              <rect
                x={40}
                y={y + 2.5}
                width={done ? 20 : 24}
                height={3}
                rx={1.5}
                fill="rgb(var(--zinc-700))"
              />
            </g>
          ))}
        </g>
      </g>
      <path
        class="twinkle"
        d="M82 6 l1.8 4.2 4.2 1.8 -4.2 1.8 -1.8 4.2 -1.8 -4.2 -4.2 -1.8 4.2 -1.8z"
        fill="var(--accent)"
      />
      <path
        class="twinkle twinkle-2"
        d="M12 62 l1 2.5 2.5 1 -2.5 1 -1 2.5 -1 -2.5 -2.5 -1 2.5 -1z"
        fill="var(--ws-2)"
      />
      <circle class="twinkle twinkle-3" cx={88} cy={44} r={2} fill="var(--ws-11)" />
    </svg>
  );
}
