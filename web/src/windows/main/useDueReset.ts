import { useEffect } from "preact/hooks";
import type { TodoStore } from "../../store";

export const DUE_RESET_INTERVAL_MS = 60_000;

/** Repeating to-dos that are due again are reset at once, every minute and whenever the window gets the focus. */
export function useDueReset(store: TodoStore): void {
  useEffect(() => {
    store.resetDueRecurring();
    const timer = setInterval(() => store.resetDueRecurring(), DUE_RESET_INTERVAL_MS);
    const onFocus = () => store.resetDueRecurring();
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [store]);
}
