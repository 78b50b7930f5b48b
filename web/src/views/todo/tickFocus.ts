// A tick moves the to-do: into a Completed group that may be folded, or back out of it. Its block is
// then drawn anew or not at all, and the focus it held would drop to the page's body, where a keyboard
// user is lost. The focus goes back to the same control of the to-do, else to the to-do drawn where it
// was.

import { TODO_FIELD } from "./todoField";
import { todoIdOf } from "./todoIdOf";

const CHECK = ":scope > .todo-card .check-btn";

/** Call before the tick; the function it gives, right after the tick. */
export function keepFocusThroughTick(block: Element): () => void {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || !block.contains(active)) return () => undefined;
  const id = todoIdOf(block);
  const onCheck = active.matches(".check-btn");
  const blocks = [...document.querySelectorAll(".todo-item")].filter(
    (other) => other === block || !block.contains(other),
  );
  const at = blocks.indexOf(block);
  // The next to-do first, as after a delete; the one above when it was the last.
  const neighbours = [...blocks.slice(at + 1), ...blocks.slice(0, at).reverse()].map(todoIdOf);
  return () =>
    setTimeout(() => {
      const now = document.activeElement;
      if (now instanceof HTMLElement && now !== document.body && now.isConnected) return;
      for (const candidate of [id, ...neighbours]) {
        const target = candidate === null ? null : document.querySelector(`[data-id="${String(candidate)}"]`);
        const control =
          target &&
          (candidate === id && onCheck ? target.querySelector(CHECK) : target.querySelector(TODO_FIELD));
        if (control instanceof HTMLElement) {
          control.focus();
          return;
        }
      }
    }, 0);
}
