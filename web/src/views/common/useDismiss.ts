import { useEffect, useRef } from "preact/hooks";
import type { RefObject } from "preact";

/**
 * Closes a popover on a click outside it or on Escape anywhere in the page. The listeners exist only
 * while it is open, so the click that opened it (stopped at its button) cannot close it again.
 */
export function useDismiss(isOpen: boolean, element: RefObject<Element | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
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
