// The main window's copy, paste, export and import, apart from the view: the view hands in its store,
// its dialog setters and (in tests) a shell.

import * as realShell from "../shell";
import type { StoreState, Todo, WorkspaceList } from "../store/types";
import { pasteRefusal } from "../sync/sharedCaps";
import type { ModalConfig } from "../views/dialogs/modalConfig";
import { clipboardTextOf, parseClipboardTodos } from "./clipboardText";
import { EXPORT_FILE_NAME, EXPORT_FILTERS, exportText, readImportFile } from "./exportFile";
import type { ImportFile } from "./exportFile";
import { NOTICES, replaceConfirmation } from "./notices";

export interface ClipboardShell {
  readClipboardText(): Promise<string | null>;
  writeClipboardText(text: string): Promise<void>;
  saveDialog(options: realShell.SaveDialogOptions): Promise<string | null>;
  writeTextFile(path: string, contents: string): Promise<void>;
}

export interface ClipboardStore {
  getState(): StoreState;
  appendTodos(todos: readonly Todo[]): void;
  importWorkspaces(workspaces: WorkspaceList): void;
}

export interface ClipboardContext {
  readonly store: ClipboardStore;
  /** Raises the main window's modal dialog. */
  readonly showDialog: (config: ModalConfig) => void;
  /** Opens the paste dialog with the parsed tree, or closes it (null). */
  readonly setPasteTodos: (todos: readonly Todo[] | null) => void;
  readonly shell?: ClipboardShell;
  readonly console?: Pick<Console, "error" | "warn">;
}

const shellOf = (context: ClipboardContext): ClipboardShell => context.shell ?? realShell;
const consoleOf = (context: ClipboardContext) => context.console ?? globalThis.console;

export async function copyTodosToClipboard(context: ClipboardContext): Promise<void> {
  try {
    await shellOf(context).writeClipboardText(clipboardTextOf(context.store.getState()));
  } catch {
    context.showDialog(NOTICES.copyFailed);
  }
}

export async function pasteTodosFromClipboard(context: ClipboardContext): Promise<void> {
  let text: string | null;
  try {
    text = await shellOf(context).readClipboardText();
  } catch {
    context.showDialog(NOTICES.clipboardUnavailable);
    return;
  }
  if (text === null || text.trim() === "") {
    context.showDialog(NOTICES.clipboardEmpty);
    return;
  }
  const todos = parseClipboardTodos(text);
  if (todos.length === 0) context.showDialog(NOTICES.nothingToImport);
  else context.setPasteTodos(todos);
}

/**
 * The paste dialog's onConfirm: one undo step at the end of the current workspace; a paste that a shared
 * workspace could never store is refused whole, with words.
 */
export function confirmPastedTodos(context: ClipboardContext, todos: readonly Todo[]): void {
  context.setPasteTodos(null);
  const state = context.store.getState();
  if (state.isShowingAllTodos) return context.showDialog(NOTICES.pasteNeedsWorkspace);
  const refusal = pasteRefusal(state.workspaces[state.currentWorkspaceIndex], todos);
  if (refusal !== null) context.showDialog(refusal);
  else if (todos.length > 0) context.store.appendTodos(todos);
}

export async function exportWorkspaces(context: ClipboardContext): Promise<void> {
  const shell = shellOf(context);
  try {
    const path = await shell.saveDialog({
      title: "Export todos",
      defaultPath: EXPORT_FILE_NAME,
      filters: EXPORT_FILTERS,
    });
    if (path === null || path === "") return;
    await shell.writeTextFile(path, exportText(context.store.getState().workspaces));
  } catch (error) {
    consoleOf(context).error("Export failed:", error);
  }
}

/** Opens the page's file chooser (the input that `ImportFileInput` draws). */
export function chooseImportFile(input: HTMLInputElement | null): void {
  input?.click();
}

/** The chooser's change handler: reads the chosen file, checks it and asks before replacing. */
export async function importWorkspacesFromFile(
  context: ClipboardContext,
  input: Pick<HTMLInputElement, "files" | "value">,
): Promise<void> {
  const file = input.files?.[0];
  try {
    if (!file) return;
    let text: string;
    try {
      text = await file.text();
    } catch {
      context.showDialog(NOTICES.importFailed);
      return;
    }
    let read: ImportFile;
    try {
      read = readImportFile(text);
    } catch (error) {
      // Whatever the file holds, the user hears of it rather than nothing happening.
      consoleOf(context).error("tasklark: the import file could not be read:", error);
      context.showDialog(NOTICES.importFailed);
      return;
    }
    if (read.kind === "notJson") {
      context.showDialog(NOTICES.importFailed);
      return;
    }
    if (read.kind === "invalid") {
      context.showDialog(NOTICES.invalidFile);
      return;
    }
    if (read.problems.length > 0)
      consoleOf(context).warn(`tasklark: imported to-dos were mended:\n${read.problems.join("\n")}`);
    const { workspaces, movedUp } = read;
    context.showDialog(
      replaceConfirmation(workspaces.length, () => context.store.importWorkspaces(workspaces), movedUp),
    );
  } finally {
    // Choosing the same file again must raise a change again.
    input.value = "";
  }
}
