// What the views may call on the to-do store, and the list of those names the store binds for them.

import type { TodoFields } from "../syntax/fields";
import type { Todo, WorkspaceList } from "./types";

export type ListChange = (workspaces: WorkspaceList) => WorkspaceList;

/** What the views call; every one applies to the state last published. */
export interface TodoOperations {
  undo(): boolean;
  redo(): boolean;
  clearHistory(): void;
  applyRemote(change: ListChange, historyChange?: ListChange): void;
  addTodo(): number | undefined;
  addTodoTo(workspaceIndex: number, fields: TodoFields): number;
  addSubtodo(parentId: number, text?: string): number | undefined;
  addTodoAfter(id: number): number | undefined;
  appendTodos(todos: readonly Todo[]): void;
  updateTodoText(id: number, text: string): void;
  updateTodoFields(id: number, fields: TodoFields, key?: string): void;
  toggleTodoDone(id: number, moveToBottom?: boolean): void;
  resetDueRecurring(): void;
  deleteTodo(id: number): void;
  discardEmptyTodo(id: number, focusTargetId?: number | null): void;
  moveTodo(id: number, parentId: number | null | undefined, index: number): void;
  deleteAllCompleted(): void;
  deleteCompletedSubtodos(id: number): void;
  toggleCollapseSubtodos(id: number): void;
  toggleCompletedGroup(id: number): void;
  toggleTabRow(): void;
  switchWorkspace(index: number): void;
  showAllTodos(): void;
  addWorkspace(name: string): void;
  /** `color` not given keeps the colour; null or "" removes it; a value that is no colour is refused (throws). */
  renameWorkspace(index: number, name: string, color?: string | null): void;
  deleteWorkspace(index: number): void;
  pinWorkspace(index: number): void;
  unpinWorkspace(index: number): void;
  reorderWorkspaces(from: number, to: number): void;
  importWorkspaces(workspaces: WorkspaceList): void;
}

export const OPERATION_NAMES = [
  "undo",
  "redo",
  "clearHistory",
  "applyRemote",
  "addTodo",
  "addTodoTo",
  "addSubtodo",
  "addTodoAfter",
  "appendTodos",
  "updateTodoText",
  "updateTodoFields",
  "toggleTodoDone",
  "resetDueRecurring",
  "deleteTodo",
  "discardEmptyTodo",
  "moveTodo",
  "deleteAllCompleted",
  "deleteCompletedSubtodos",
  "toggleCollapseSubtodos",
  "toggleCompletedGroup",
  "toggleTabRow",
  "switchWorkspace",
  "showAllTodos",
  "addWorkspace",
  "renameWorkspace",
  "deleteWorkspace",
  "pinWorkspace",
  "unpinWorkspace",
  "reorderWorkspaces",
  "importWorkspaces",
] as const satisfies readonly (keyof TodoOperations)[];

// Fails to compile when an operation is missing from the list above.
const everyOperationListed: Exclude<keyof TodoOperations, (typeof OPERATION_NAMES)[number]> extends never
  ? true
  : false = true;
void everyOperationListed;
