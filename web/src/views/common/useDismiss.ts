import { useLayoutEffect, useRef } from "preact/hooks";
import type { RefObject } from "preact";

/**
 * Closes a popover on a click outside it or on Escape anywhere in the page. The listeners are added as
 * the popover is drawn, before the browser paints it, so an input that follows at once finds them. They
 * exist only while it is open, and the click that opened it is stopped at its button, so it cannot close
 * it again even though it is still being dispatched when they are added.
 */
export function useDismiss(isOpen: boolean, element: RefObject<Element | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  useLayoutEffect(() => {
    if (!isOpen) return;
    const onClick = (event: MouseEvent) => {
      const inside = element.current;
      if (inside && event.composedPath().includes(inside)) return;
      close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    document.addEventListener("click", onClick);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("click", onClick);
      document.removeEventListener("keydown", onKey);
    };
  }, [isOpen, element]);
}
