import { DENSITY_NAMES, MAX_DENSITY, type DensityLevel } from "../../appearance/density";
import { COMPACT_BARS, DensityIcon, NORMAL_BARS } from "./DensityIcon";

const stepButton = "shrink-0 text-zinc-500 hover:text-zinc-200 transition-colors";

export function DensityControl({
  density,
  onChange,
}: {
  density: DensityLevel;
  onChange: (level: DensityLevel) => void;
}) {
  const name = DENSITY_NAMES[density];
  return (
    <div class="density-control mt-3 flex items-center gap-3 rounded-xl bg-fg/4 px-3 py-2 ring-1 ring-fg/6">
      <div class="w-16 shrink-0">
        <div class="text-xs font-semibold text-zinc-200">Density</div>
        <div class="truncate text-[11px] text-zinc-500">{name}</div>
      </div>
      <div class="flex min-w-0 flex-1 items-center gap-2">
        <button type="button" class={stepButton} title="Normal" onClick={() => onChange(0)}>
          <DensityIcon bars={NORMAL_BARS} h={2} />
        </button>
        <input
          type="range"
          class="range-accent min-w-0 flex-1"
          style={{ "--fill": `${(density / MAX_DENSITY) * 100}%` }}
          min={0}
          max={MAX_DENSITY}
          step={1}
          value={density}
          aria-label="Density"
          aria-valuetext={name}
          onInput={(event) => onChange(Number(event.currentTarget.value) as DensityLevel)}
        />
        <button type="button" class={stepButton} title="Compact" onClick={() => onChange(MAX_DENSITY)}>
          <DensityIcon bars={COMPACT_BARS} h={1.5} />
        </button>
      </div>
    </div>
  );
}
