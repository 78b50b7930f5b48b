// What a to-do does when its text field loses focus, decided apart from the DOM.

import type { Todo } from "../../store/types";
import type { TodoFields } from "../../syntax/fields";
import { mergeSmartFields } from "../../syntax/fields";
import { hasSmartFields, parseSmartInput } from "../../syntax/smartInput";

export interface BlurInput {
  /** The field's value as it lost focus. */
  readonly value: string;
  /** The to-do as last stored. */
  readonly todo: Todo;
  /** The "Remove empty todos" setting is on. */
  readonly canDiscard: boolean;
  /** False when focus went to another application. */
  readonly windowFocused: boolean;
  /** The to-do that receives focus, null when none. */
  readonly focusTargetId: number | null;
}

export interface BlurDecision {
  /** What the field should show afterwards (the value unchanged when nothing is to be done). */
  readonly value: string;
  readonly fields: TodoFields | null;
  readonly discard: boolean;
}

export function decideBlur(input: BlurInput): BlurDecision {
  const { todo } = input;
  // The field kept focus while another member changed the text: the stored text wins, or the next
  // keystroke in it would write the stale text back over theirs.
  const value = input.value === todo.text ? input.value : todo.text;
  const parsed = parseSmartInput(value);
  const fields = hasSmartFields(parsed) ? mergeSmartFields(todo, parsed) : null;
  const discard =
    input.canDiscard &&
    input.windowFocused &&
    value.trim() === "" &&
    todo.subtodos.length === 0 &&
    // Focus that moved to one of the to-do's own controls has not left the to-do.
    input.focusTargetId !== todo.id;
  return { value: fields ? parsed.text : value, fields, discard };
}
