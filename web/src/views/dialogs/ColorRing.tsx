import { PALETTE } from "../../appearance";
import { Icon } from "../common/icons";
import {
  NO_COLOR_OFFSET_PX,
  NO_COLOR_PX,
  RING_SIZE_PX,
  SWATCH_PX,
  isNoColorChosen,
  isSwatchChosen,
  swatchOffset,
} from "./colorRingGeometry";

interface ColorRingProps {
  /** A palette colour, another stored colour (then nothing is chosen), or none. */
  readonly value: string | null | undefined;
  readonly onChange: (color: string | null) => void;
}

const SCALE = "transition-[transform,border-color,box-shadow] duration-300 ease-bounce";

/** The palette as twelve swatches around a "No color" button; swatch i is drawn in the theme's slot i. */
export function ColorRing({ value, onChange }: ColorRingProps) {
  const none = isNoColorChosen(value);
  return (
    <div
      class="color-ring relative mx-auto"
      style={{ width: `${RING_SIZE_PX}px`, height: `${RING_SIZE_PX}px` }}
    >
      <button
        type="button"
        title="No color"
        aria-label="No color"
        aria-pressed={none}
        class={`absolute flex items-center justify-center rounded-full border-2 bg-zinc-900 text-zinc-400 ${SCALE} ${
          none ? "scale-110 border-zinc-200" : "border-zinc-700 hover:scale-105 hover:border-zinc-500"
        }`}
        style={{
          left: `${NO_COLOR_OFFSET_PX}px`,
          top: `${NO_COLOR_OFFSET_PX}px`,
          width: `${NO_COLOR_PX}px`,
          height: `${NO_COLOR_PX}px`,
        }}
        onClick={() => onChange(null)}
      >
        <Icon name="noColor" size={14} />
      </button>
      {PALETTE.map((colour, slot) => {
        const chosen = isSwatchChosen(value, colour);
        const { left, top } = swatchOffset(slot, PALETTE.length);
        return (
          <button
            key={colour}
            type="button"
            aria-label={colour}
            aria-pressed={chosen}
            data-slot={slot}
            class={`swatch absolute rounded-full ${SCALE} ${
              chosen
                ? "scale-110 ring-2 ring-zinc-100 ring-offset-2 ring-offset-zinc-900"
                : "hover:scale-[1.18]"
            }`}
            style={{
              left: `${left}px`,
              top: `${top}px`,
              width: `${SWATCH_PX}px`,
              height: `${SWATCH_PX}px`,
              backgroundColor: `var(--ws-${slot})`,
            }}
            onClick={() => onChange(colour)}
          />
        );
      })}
    </div>
  );
}
