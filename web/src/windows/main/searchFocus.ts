// Closing the search takes its field out of the page, and the focus it held with it: the keyboard
// goes back to where it was before the search opened, else to the first to-do, else to the list.

import { TODO_FIELD } from "../../views/todo/todoField";

const SEARCH_BAR = ".search-field";

/** What holds the focus as the search opens, unless that is nothing in particular or the search itself. */
export function focusBeforeSearch(): HTMLElement | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body || active.closest(SEARCH_BAR)) return null;
  return active;
}

/** After the search has closed, once the bar is gone: only a focus that nothing else took. */
export function restoreFocusAfterSearch(before: HTMLElement | null): void {
  setTimeout(() => {
    const now = document.activeElement;
    if (now instanceof HTMLElement && now !== document.body && now.isConnected) return;
    const list = document.getElementById("todo-list");
    const target = before?.isConnected ? before : (list?.querySelector<HTMLElement>(TODO_FIELD) ?? list);
    target?.focus();
  }, 0);
}
