import { useLayoutEffect } from "preact/hooks";
import type { RefObject } from "preact";

/** Font sizes are tried in these steps, so a fitted size stays crisp. */
const STEP_PX = 0.5;

/**
 * The font size at which text `needed` px wide at `size` fits `room` px, in steps down from `size`,
 * never below `min`; `size` itself when it already fits.
 */
export function fittedFontSize(size: number, needed: number, room: number, min: number): number {
  if (needed <= room || needed <= 0) return size;
  const scaled = Math.floor((size * room) / needed / STEP_PX) * STEP_PX;
  return Math.max(min, Math.min(size, scaled));
}

/**
 * While `active`, draws the element's one line of text smaller where its face is wider than the
 * element, down to `min` px, fitted again whenever the element's size changes (the window becomes
 * the pill after the page has drawn it): the text then reads whole rather than cut. Off, the
 * stylesheet's size holds.
 */
export function useFitText(element: RefObject<HTMLElement | null>, active: boolean, min: number): void {
  useLayoutEffect(() => {
    const text = element.current;
    if (!text) return;
    text.style.fontSize = "";
    if (!active) return;
    fit(text, min);
    const observer = new ResizeObserver(() => fit(text, min));
    observer.observe(text);
    return () => {
      observer.disconnect();
      text.style.fontSize = "";
    };
  }, [element, active, min]);
}

function fit(text: HTMLElement, min: number): void {
  text.style.fontSize = "";
  const style = getComputedStyle(text);
  const size = Number.parseFloat(style.fontSize);
  const inset = Number.parseFloat(style.paddingLeft) + Number.parseFloat(style.paddingRight);
  let fitted = fittedFontSize(size, text.scrollWidth - inset, text.clientWidth - inset, min);
  // Glyph widths do not scale exactly with the size: step on until the text fits.
  while (fitted < size) {
    text.style.fontSize = `${fitted}px`;
    if (text.scrollWidth <= text.clientWidth || fitted <= min) break;
    fitted = Math.max(min, fitted - STEP_PX);
  }
}
