// The DOM side of the focus routines: to-dos are found through their `data-id` attribute.

import { drawPendingBlocks } from "../../views/list/pendingBlocks";
import { focusTodoField, todoElement } from "../../views/todo/todoField";
import { todoIdOf } from "../../views/todo/todoIdOf";
import type { FocusEntry } from "./focusTargets";

export { todoIdOf };

const EDITABLE = 'input:not([type]), input[type="text"], input[type="search"], textarea';
const CONTROL =
  'button, a[href], select, [role="tab"], [role="menuitem"], [role="menuitemcheckbox"], [role="button"]';

/**
 * On the next turn, so the to-do's element exists after the render its change causes. A to-do of a
 * long list whose slice is not drawn yet gets the rest of the list drawn at once, and the focus a turn
 * later.
 */
export function focusTodoInput(id: number): void {
  setTimeout(() => {
    if (!focusTodoField(id) && drawPendingBlocks()) setTimeout(() => focusTodoField(id), 0);
  }, 0);
}

/** Every element carrying a to-do id, in document order, marked when it lies in the victim's block. */
export function focusEntries(victimId: number): FocusEntry[] {
  const victim = todoElement(victimId);
  return [...document.querySelectorAll("[data-id]")].flatMap((element) => {
    const id = Number(element.getAttribute("data-id"));
    if (!Number.isFinite(id)) return [];
    return [{ id, withinVictim: victim !== null && victim.contains(element) }];
  });
}

export interface FocusPlace {
  readonly inTodo: number | null;
  readonly inOuterField: boolean;
  readonly onControl: boolean;
}

export function focusPlace(): FocusPlace {
  const active = document.activeElement;
  const inTodo = todoIdOf(active);
  const editable =
    active instanceof HTMLElement &&
    active.matches(EDITABLE) &&
    !(active as HTMLInputElement | HTMLTextAreaElement).readOnly;
  return {
    inTodo,
    inOuterField: editable && inTodo === null,
    onControl: active instanceof HTMLElement && active.closest(CONTROL) !== null,
  };
}
