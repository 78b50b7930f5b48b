import type { Monitor, Position, Size } from "../shell";

const GAP = 12;

/**
 * Where the themes window goes, in physical pixels: left of the main window with tops aligned; on
 * its right when the left side would leave the monitor, never past the monitor's right edge; its
 * bottom held on the monitor. Without a known monitor it stays on the left, unclamped.
 */
export function placeThemesWindow(
  main: { position: Position; size: Size },
  themes: Size,
  monitor: Monitor | null,
): Position {
  const gap = monitor ? Math.round(GAP * monitor.scaleFactor) : GAP;
  let x = main.position.x - themes.width - gap;
  let y = main.position.y;
  if (monitor) {
    const { position: origin, size } = monitor;
    if (x < origin.x) {
      x = Math.min(main.position.x + main.size.width + gap, origin.x + size.width - themes.width);
    }
    y = Math.max(origin.y, Math.min(y, origin.y + size.height - themes.height));
  }
  return { x, y };
}
