import { useEffect, useState } from "preact/hooks";
import { todoIdOf } from "../views/todo/todoIdOf";

/** The to-do that holds the keyboard focus, found through the `data-id` of the focused element or above. */
export function useFocusedTodoId(): number | null {
  const [id, setId] = useState<number | null>(null);
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => setId(todoIdOf(event.target));
    const onFocusOut = (event: FocusEvent) => setId(todoIdOf(event.relatedTarget));
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut);
    return () => {
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut);
    };
  }, []);
  return id;
}
