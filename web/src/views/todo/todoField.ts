// A to-do's text field in the page, found through the `data-id` of its block.

/** A to-do's own text field, as opposed to the chips and buttons of its card. */
export const TODO_FIELD = 'input:not([type]), input[type="text"], textarea';

export function todoElement(id: number): Element | null {
  return document.querySelector(`[data-id="${String(id)}"]`);
}

/** Focuses the text field of the to-do drawn with the id; false when that to-do is not drawn. */
export function focusTodoField(id: number): boolean {
  const field = todoElement(id)?.querySelector<HTMLElement>(TODO_FIELD);
  field?.focus();
  return field !== null && field !== undefined;
}
