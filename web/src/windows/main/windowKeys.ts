// The main window's own keys, decided apart from the DOM.

export type WindowKeyAction =
  | { readonly kind: "switchWorkspace"; readonly index: number }
  | { readonly kind: "undo" }
  | { readonly kind: "redo" }
  | { readonly kind: "openSearch" }
  | { readonly kind: "closeSearch" }
  | { readonly kind: "toggleEditMode" }
  | { readonly kind: "showShortcuts" }
  | { readonly kind: "addTodo" };

export interface WindowKeyInput {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  /** The Windows key. */
  readonly metaKey: boolean;
  readonly isComposing: boolean;
  /** An earlier handler has already taken the key. */
  readonly defaultPrevented: boolean;
  /** The modal, paste, changelog or share dialog is shown. */
  readonly dialogOpen: boolean;
  readonly searchOpen: boolean;
  /** Focus is in an editable field outside every to-do (the search field, a dialog's field). */
  readonly focusInOuterField: boolean;
  /** Focus is on a button, a tab or a menu entry, whose own Enter must not add a to-do. */
  readonly focusOnControl: boolean;
  /** Workspace indices in switching order. */
  readonly order: readonly number[];
  readonly currentWorkspaceIndex: number;
  readonly isShowingAllTodos: boolean;
  readonly currentWorkspaceEmpty: boolean;
}

export interface WindowKeyDecision {
  readonly action: WindowKeyAction;
  /** Its default action is prevented. */
  readonly consume: boolean;
}

/** The workspace `step` places from the current one in `order`, wrapping. */
export function stepInOrder(order: readonly number[], current: number, step: 1 | -1): number | undefined {
  if (order.length === 0) return undefined;
  const at = order.indexOf(current);
  const from = at < 0 ? (step > 0 ? -1 : 0) : at;
  return order[(from + step + order.length) % order.length];
}

const consumed = (action: WindowKeyAction): WindowKeyDecision => ({ action, consume: true });

export function decideWindowKey(input: WindowKeyInput): WindowKeyDecision | null {
  if (input.dialogOpen || input.isComposing) return null;
  const { ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta } = input;
  const key = input.key.length === 1 ? input.key.toLowerCase() : input.key;

  if (ctrl && key === "Tab") {
    if (input.order.length < 2) return null;
    const index = stepInOrder(input.order, input.currentWorkspaceIndex, shift ? -1 : 1);
    return index === undefined ? null : consumed({ kind: "switchWorkspace", index });
  }
  if (ctrl && !shift && !alt && !meta && /^[1-9]$/.test(key)) {
    const index = input.order[Number(key) - 1];
    return index === undefined ? null : consumed({ kind: "switchWorkspace", index });
  }
  if (ctrl && !alt && !meta && (key === "z" || key === "y")) {
    if (input.focusInOuterField) return null;
    if (key === "y" || shift) return consumed({ kind: "redo" });
    return consumed({ kind: "undo" });
  }
  if (ctrl && !shift && !alt && key === "f") return consumed({ kind: "openSearch" });
  if (key === "Escape") {
    return input.searchOpen && !input.defaultPrevented
      ? { action: { kind: "closeSearch" }, consume: false }
      : null;
  }
  if (ctrl && !shift && !alt && !meta && key === "e") return consumed({ kind: "toggleEditMode" });
  const modified = ctrl || shift || alt || meta;
  if (key === "F1" && !modified) return consumed({ kind: "showShortcuts" });
  if (
    key === "Enter" &&
    !modified &&
    !input.isShowingAllTodos &&
    !input.searchOpen &&
    input.currentWorkspaceEmpty &&
    !input.focusOnControl
  )
    return consumed({ kind: "addTodo" });
  return null;
}
