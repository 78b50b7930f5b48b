import { useEffect } from "preact/hooks";
import { keyName } from "./keyName";
import { tabbables } from "./useModalFocus";

/**
 * Tab past the window's last control goes round to its first, and Shift+Tab back: left to itself the
 * web view hands the focus to its window past either end, a stop where nothing shows it.
 */
export function useTabWrap(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || keyName(event) !== "Tab") return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const stops = tabbables(document.body);
      const first = stops[0];
      const last = stops[stops.length - 1];
      if (!first || !last) return;
      const active = document.activeElement;
      const atEnd = event.shiftKey
        ? active === first || active === document.body
        : active === last || active === document.body;
      if (!atEnd) return;
      event.preventDefault();
      (event.shiftKey ? last : first).focus();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}
