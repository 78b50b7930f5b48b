// The messages of copy, paste and import, as modal dialog configs.

import { MAX_DEPTH } from "../store/repair";
import type { ModalConfig } from "../views/dialogs/modalConfig";

const notice = (title: string, subtitle: string): ModalConfig =>
  Object.freeze({ title, subtitle, iconType: "info", isNotification: true });

export const NOTICES = {
  copyFailed: notice("Failed to copy todos", "There was an error copying todos to clipboard."),
  clipboardUnavailable: notice("Clipboard unavailable", "Could not read from clipboard."),
  clipboardEmpty: notice("Clipboard is empty", "Nothing found in the clipboard."),
  nothingToImport: notice("Nothing to import", "Could not extract any todos from the clipboard."),
  importFailed: notice("Import failed", "Failed to parse the selected file."),
  invalidFile: notice("Invalid file", "The selected file is not a valid tasklark export."),
  // The store adds nothing in Show all; saying so beats closing as if the paste had worked.
  pasteNeedsWorkspace: notice(
    "Pick a workspace first",
    "Pasted todos can't be added in the all-todos view. Open a workspace and paste again.",
  ),
} as const;

const figure = (n: number) => n.toLocaleString("en-US");

/** Under the paste dialog's title when lines sat deeper than any list may nest. */
export function pasteMovedUpNote(lines: number): string {
  const [noun, verb] = lines === 1 ? ["line", "was"] : ["lines", "were"];
  return `${figure(lines)} ${noun} nested deeper than ${MAX_DEPTH} levels ${verb} put at level ${MAX_DEPTH}; nothing was left out.`;
}

/** `movedUp`: to-dos of the file nested deeper than any list may, which go to the deepest level. */
export function replaceConfirmation(count: number, onConfirm: () => void, movedUp = 0): ModalConfig {
  const moved =
    movedUp === 0
      ? ""
      : ` ${figure(movedUp)} ${movedUp === 1 ? "todo" : "todos"} nested deeper than ${MAX_DEPTH} levels will be moved up to level ${MAX_DEPTH}.`;
  return {
    title: "Import todos",
    subtitle: `Replace all current data with ${count} workspace(s) from the file?${moved}`,
    iconType: "default",
    isConfirmation: true,
    confirmLabel: "Replace",
    onConfirm,
  };
}
