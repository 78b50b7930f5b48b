import { useEffect } from "preact/hooks";
import { workspaceDisplayOrder, type TodoStore } from "../../store";
import type { SearchResult } from "../../syntax/search";
import { keyName } from "../../views/common/keyName";
import { showShortcutsWindow } from "../shortcuts/shortcutsWindowShell";
import { focusPlace, focusTodoInput } from "./focusRoutines";
import { decideWindowKey } from "./windowKeys";

export interface WindowKeysInput {
  readonly store: TodoStore;
  /** What the keys read when they arrive, rather than what an earlier draw saw. */
  readonly latest: {
    readonly current: {
      readonly dialogOpen: boolean;
      readonly searchOpen: boolean;
      readonly searchResult: SearchResult | null;
    };
  };
  readonly openSearch: () => void;
  readonly closeSearch: () => void;
  readonly toggleEditMode: () => void;
  readonly addTodo: () => void;
}

/** The main window's own keys: workspaces by number, undo and redo, search, edit mode, shortcuts, a new to-do. */
export function useWindowKeys({
  store,
  latest,
  openSearch,
  closeSearch,
  toggleEditMode,
  addTodo,
}: WindowKeysInput): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const state = store.getState();
      const place = focusPlace();
      const decision = decideWindowKey({
        key: keyName(event),
        ctrlKey: event.ctrlKey,
        shiftKey: event.shiftKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        isComposing: event.isComposing,
        defaultPrevented: event.defaultPrevented,
        dialogOpen: latest.current.dialogOpen,
        searchOpen: latest.current.searchOpen,
        focusInOuterField: place.inOuterField,
        focusOnControl: place.onControl,
        order: workspaceDisplayOrder(state.workspaces),
        currentWorkspaceIndex: state.currentWorkspaceIndex,
        isShowingAllTodos: state.isShowingAllTodos,
        currentWorkspaceEmpty: (state.workspaces[state.currentWorkspaceIndex]?.todos.length ?? 0) === 0,
      });
      if (!decision) return;
      if (decision.consume) event.preventDefault();
      const { action } = decision;
      switch (action.kind) {
        case "switchWorkspace":
          store.switchWorkspace(action.index);
          break;
        case "undo":
        case "redo":
          if ((action.kind === "undo" ? store.undo() : store.redo()) && place.inTodo !== null)
            focusTodoInput(place.inTodo);
          break;
        case "openSearch":
          openSearch();
          break;
        case "closeSearch":
          closeSearch();
          break;
        case "toggleEditMode":
          toggleEditMode();
          break;
        case "showShortcuts":
          void showShortcutsWindow();
          break;
        case "addTodo":
          addTodo();
          break;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [store, latest, openSearch, closeSearch, toggleEditMode, addTodo]);
}
