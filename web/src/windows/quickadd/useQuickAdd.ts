// The main page's side of quick add: the listener that adds what the quick-add window sends, and the
// accelerator in force, registered at start and changed by the recorder.

import { useCallback, useEffect, useState } from "preact/hooks";
import { listen } from "../../shell";
import type { TodoStore } from "../../store/TodoStore";
import { QUICK_ADD_EVENT, quickAddFields, readQuickAddPayload } from "./quickAddPayload";
import { storedQuickAddShortcut, storeQuickAddShortcut } from "./quickAddShortcut";
import {
  activeQuickAddBinding,
  quickAddShortcutShown,
  registerQuickAddShortcut,
} from "./quickAddWindowShell";

/** Adds every well-formed `quick-add` event's to-do to the store, for as long as the view lives. */
export function useQuickAddListener(store: Pick<TodoStore, "addTodoTo">): void {
  useEffect(
    () =>
      listen(QUICK_ADD_EVENT, (payload) => {
        const checked = readQuickAddPayload(payload);
        if (checked) store.addTodoTo(checked.workspaceIndex, quickAddFields(checked.text));
      }),
    [store],
  );
}

export interface QuickAddShortcutHandle {
  /** The stored accelerator: the recorder's `current`. */
  readonly shortcut: string;
  /** Whether it holds; a failed registration is not shown as a working key. */
  readonly active: boolean;
  /** What the options menu shows: what the desktop bound while it holds, that the desktop has no
   * global shortcuts, or "". */
  readonly menuShortcut: string;
  /** What the desktop bound for the accelerator in force, in its own words, or null. */
  readonly bound: string | null;
  readonly recorderOpen: boolean;
  readonly openRecorder: () => void;
  readonly closeRecorder: () => void;
  /** The recorder's `onSave`. */
  readonly save: (accelerator: string) => Promise<boolean>;
}

export function useQuickAddShortcut(): QuickAddShortcutHandle {
  const [shortcut, setShortcut] = useState(() => storedQuickAddShortcut());
  const [active, setActive] = useState(true);
  const [shown, setShown] = useState("");
  const [bound, setBound] = useState<string | null>(null);
  const [recorderOpen, setRecorderOpen] = useState(false);

  useEffect(() => {
    void registerQuickAddShortcut(storedQuickAddShortcut()).then((ok) => {
      setActive(ok);
      setShown(quickAddShortcutShown());
      setBound(activeQuickAddBinding());
    });
  }, []);

  const save = useCallback(async (accelerator: string) => {
    const ok = await registerQuickAddShortcut(accelerator);
    if (ok) {
      storeQuickAddShortcut(accelerator);
      setShortcut(accelerator);
      setActive(true);
      setShown(quickAddShortcutShown());
      setBound(activeQuickAddBinding());
    }
    return ok;
  }, []);

  return {
    shortcut,
    active,
    menuShortcut: shown,
    bound,
    recorderOpen,
    openRecorder: useCallback(() => setRecorderOpen(true), []),
    closeRecorder: useCallback(() => setRecorderOpen(false), []),
    save,
  };
}
