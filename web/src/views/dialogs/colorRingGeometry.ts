// Twelve swatches on a circle around the "No color" button, the first at the top, then clockwise.

export const RING_SIZE_PX = 140;
const CENTRE = RING_SIZE_PX / 2;
const RADIUS = 50;
export const SWATCH_PX = 22;
export const NO_COLOR_PX = 30;
/** Top-left corner of the centred "No color" button. */
export const NO_COLOR_OFFSET_PX = CENTRE - NO_COLOR_PX / 2;

/** Top-left corner of swatch `slot` of `count`. */
export function swatchOffset(slot: number, count = 12): { left: number; top: number } {
  const angle = (slot / count) * 2 * Math.PI - Math.PI / 2;
  return {
    left: CENTRE + RADIUS * Math.cos(angle) - SWATCH_PX / 2,
    top: CENTRE + RADIUS * Math.sin(angle) - SWATCH_PX / 2,
  };
}

/** A swatch is chosen only by its exact spelling; any other colour chooses nothing. */
export function isSwatchChosen(value: string | null | undefined, colour: string): boolean {
  return value === colour;
}

/** "No color" is chosen only when there is no colour at all. */
export function isNoColorChosen(value: string | null | undefined): boolean {
  return value === null || value === undefined || value === "";
}
