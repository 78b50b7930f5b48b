// A to-do that takes the keyboard focus is scrolled into full view. The engine's own scroll only
// brings the text field to the list's edge, where the scroll fade and the tab row's collapse handle
// lie over the card.

import { useEffect } from "preact/hooks";
import { scrollToKeepInView } from "../../views/common/keepInView";

/** The length of the list's scroll fades (the stylesheet's scroll-fade keyframes). */
export const SCROLL_FADE_PX = 18;
/** Room left between a card and the collapse handle above the tab row. */
const HANDLE_GAP_PX = 4;

const LIST = "todo-list";
const CARD = ".todo-card";
const HANDLE = ".tab-row-handle";

export function useFocusedCardInView(): void {
  useEffect(() => {
    // A card the pointer pressed is where the user wants it: only focus moved by keys or by the
    // program scrolls the list.
    let pressed: Element | null = null;
    let frame = 0;
    const onPointerDown = (event: PointerEvent) => {
      pressed = event.target instanceof Element ? event.target.closest(CARD) : null;
    };
    const onKeyDown = () => {
      pressed = null;
    };
    const onFocusIn = (event: FocusEvent) => {
      const list = document.getElementById(LIST);
      const card = event.target instanceof Element ? event.target.closest(CARD) : null;
      if (!list || !card || card === pressed || !list.contains(card)) return;
      cancelAnimationFrame(frame);
      // After the engine's own scroll to the field, which follows the focus event.
      frame = requestAnimationFrame(() => showCard(list, card));
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("focusin", onFocusIn);
    };
  }, []);
}

function showCard(list: HTMLElement, card: Element): void {
  if (!card.isConnected) return;
  const box = list.getBoundingClientRect();
  const rect = card.getBoundingClientRect();
  const handle = document.querySelector(HANDLE)?.getBoundingClientRect();
  const handleOverlap = handle ? box.bottom - handle.top + HANDLE_GAP_PX : 0;
  const top = list.scrollTop + rect.top - box.top;
  const scroll = scrollToKeepInView(
    { start: top, end: top + rect.height, scroll: list.scrollTop, visible: list.clientHeight },
    { before: SCROLL_FADE_PX, after: Math.max(SCROLL_FADE_PX, handleOverlap) },
  );
  if (scroll !== null) list.scrollTop = Math.max(0, scroll);
}
