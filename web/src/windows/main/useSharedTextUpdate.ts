// The to-do text field's update in the main window: a text that a shared workspace could never store
// is refused at the field, with words, before it reaches the store or the sync queue.

import { useCallback } from "preact/hooks";
import { sharedTextRefusal } from "../../sync/sharedCaps";
import type { ModalConfig } from "../../views/dialogs";

export function useSharedTextUpdate(
  update: (id: number, text: string) => void,
  /** Ids of the to-dos of shared workspaces in view. */
  shared: ReadonlySet<number>,
  showDialog: (config: ModalConfig) => void,
): (id: number, text: string) => boolean {
  return useCallback(
    (id: number, text: string) => {
      const refusal = shared.has(id) ? sharedTextRefusal(text) : null;
      if (refusal !== null) {
        showDialog(refusal);
        return false;
      }
      update(id, text);
      return true;
    },
    [update, shared, showDialog],
  );
}
