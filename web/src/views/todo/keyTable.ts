// Which keys in a to-do's text field edit the to-do tree, decided apart from the DOM.

export type TodoKeyAction =
  | { readonly kind: "addRootAfter"; readonly id: number }
  | { readonly kind: "addAfter"; readonly id: number }
  | { readonly kind: "toggleCollapse"; readonly id: number }
  | { readonly kind: "addSubtodo"; readonly id: number }
  | { readonly kind: "delete"; readonly id: number };

export interface TodoKeyInput {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  /** An input method is composing: its Enter confirms the composition, nothing else. */
  readonly isComposing: boolean;
  readonly isShowingAllTodos: boolean;
  readonly id: number;
  readonly parentId: number | null;
  /** The stored text, not the field's: Backspace on one character only removes the character. */
  readonly storedText: string;
  readonly hasSubtodos: boolean;
  readonly hasTags: boolean;
  readonly collapsed: boolean;
}

/**
 * The actions of a key, in order, or null when the key is left alone (its default kept). Alt and the
 * Windows key are not looked at, so Alt+Enter acts as Enter.
 */
export function decideTodoKey(input: TodoKeyInput): readonly TodoKeyAction[] | null {
  const { key, ctrlKey: ctrl, shiftKey: shift, id } = input;
  if (input.isComposing) return null;
  if (key === "Enter") {
    if (!ctrl && !shift) return input.isShowingAllTodos ? null : [{ kind: "addAfter", id }];
    if (ctrl && shift) return [{ kind: "addRootAfter", id }];
    if (shift) return [{ kind: "addAfter", id: input.parentId ?? id }];
    const expand: TodoKeyAction[] = input.collapsed ? [{ kind: "toggleCollapse", id }] : [];
    return [...expand, { kind: "addSubtodo", id }];
  }
  if (key === "Escape" || key === "Backspace") {
    const empty = input.storedText.trim() === "" && !input.hasSubtodos && !input.hasTags;
    return empty ? [{ kind: "delete", id }] : null;
  }
  if (key === "Delete" && ctrl && !shift) return [{ kind: "delete", id }];
  return null;
}
