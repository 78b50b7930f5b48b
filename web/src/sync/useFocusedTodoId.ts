import { useEffect, useState } from "preact/hooks";

function todoIdAt(target: EventTarget | null): number | null {
  if (!(target instanceof Element)) return null;
  const raw = target.closest("[data-id]")?.getAttribute("data-id");
  if (raw === null || raw === undefined || raw.trim() === "") return null;
  const id = Number(raw);
  return Number.isFinite(id) ? id : null;
}

/** The to-do that holds the keyboard focus, found through the `data-id` of the focused element or above. */
export function useFocusedTodoId(): number | null {
  const [id, setId] = useState<number | null>(null);
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => setId(todoIdAt(event.target));
    const onFocusOut = (event: FocusEvent) => setId(todoIdAt(event.relatedTarget));
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut);
    return () => {
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut);
    };
  }, []);
  return id;
}
