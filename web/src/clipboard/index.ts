export {
  clipboardTextOf,
  formatTodosAsText,
  lineContent,
  lineIndent,
  parseClipboardTodos,
} from "./clipboardText";
export { EXPORT_FILE_NAME, EXPORT_FILTERS, exportText, readImportFile } from "./exportFile";
export type { ImportFile } from "./exportFile";
export { ImportFileInput } from "./ImportFileInput";
export { NOTICES, replaceConfirmation } from "./notices";
export {
  chooseImportFile,
  confirmPastedTodos,
  copyTodosToClipboard,
  exportWorkspaces,
  importWorkspacesFromFile,
  pasteTodosFromClipboard,
} from "./operations";
export type { ClipboardContext, ClipboardShell, ClipboardStore } from "./operations";
export { PasteDialog } from "./PasteDialog";
export type { PasteDialogProps } from "./PasteDialog";
export {
  addLabel,
  buildTodoTree,
  canIndent,
  canOutdent,
  flattenTodos,
  indentRow,
  outdentRow,
  subtreeEnd,
} from "./pasteRows";
export type { PasteRow } from "./pasteRows";
