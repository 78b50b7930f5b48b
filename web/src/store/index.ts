export { TodoStore } from "./TodoStore";
export type {
  ListChange,
  StorageFailureListener,
  StoreListener,
  TodoOperations,
  TodoStoreOptions,
} from "./TodoStore";
export { useTodoStore } from "./useTodoStore";
export type { TodoStoreHandle } from "./useTodoStore";
export {
  ROOT_COMPLETED_GROUP,
  collectTodoIds,
  completedGroupKey,
  countProgress,
  findParent,
  findTodo,
  isInSubtree,
  pruneCompleted,
  removeTodo,
  trailingDoneStart,
  updateListHolding,
  updateTodoById,
} from "./tree";
export type { TodoList } from "./tree";
export { assignTodoFields, isEmptyTodo } from "./todoEdits";
export { newTodoId, newTodoIdRange, systemClock } from "./ids";
export type { Clock } from "./ids";
export {
  DEFAULT_WORKSPACE,
  HISTORY_LIMIT,
  defaultWorkspaceList,
  isPinned,
  withWorkspaceColor,
  workspaceDisplayOrder,
} from "./workspaces";
export { repairWorkspaces } from "./repair";
export type { RepairOptions, RepairResult } from "./repair";
export { isCssColor } from "./cssColor";
export { loadStoreState, persistWorkspaces } from "./persist";
export type { LoadedState } from "./persist";
export { createMemoryStorage, defaultStorage } from "./storage";
export type { MemoryStorage, StorageLike } from "./storage";
export * from "./storageKeys";
export * from "./types";
