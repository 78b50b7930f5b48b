import type { TodoFields } from "../syntax/fields";
import { UndoHistory } from "./history";
import { newTodoId, systemClock } from "./ids";
import type { Clock } from "./ids";
import {
  changeInTargets,
  changeWorkspace,
  renamedWorkspace,
  targetIndices,
  withDueReset,
  withoutCompleted,
  withoutEmptyTodo,
} from "./listEdits";
import type { ListText } from "./listText";
import { loadStoreState } from "./persist";
import { defaultStorage } from "./storage";
import type { StorageLike } from "./storage";
import { OPERATION_NAMES, type ListChange, type TodoOperations } from "./storeOperations";
import { StoreWriter, type StorageFailureListener } from "./storeWriter";
import { COLLAPSED_TODOS_KEY, EXPANDED_COMPLETED_KEY, TAB_ROW_COLLAPSED_KEY } from "./storageKeys";
import { assignTodoFields, toggleAt } from "./todoEdits";
import {
  clamp,
  insertAt,
  moveInTree,
  newTodo,
  omit,
  pruneCompleted,
  removeTodo,
  trailingDoneStart,
  updateListHolding,
  updateTodoById,
} from "./tree";
import type { TodoList } from "./tree";
import type { HistoryEntry, StoreState, Todo, Workspace, WorkspaceList } from "./types";
import { CurrentTodos, defaultWorkspaceList, reorderedWorkspaces } from "./workspaces";

export interface TodoStoreOptions {
  /** Local storage by default. */
  readonly storage?: StorageLike;
  readonly clock?: Clock;
  readonly console?: Pick<Console, "error" | "warn">;
}

export type { ListChange, TodoOperations } from "./storeOperations";
export type { StorageFailureListener } from "./storeWriter";
export type StoreListener = (state: StoreState) => void;
interface ChangeOptions {
  /** false: not recorded in the history. */
  readonly record?: boolean;
  readonly key?: string;
  readonly index?: number;
  readonly showAll?: boolean;
}

function toggled(set: ReadonlySet<number>, id: number): Set<number> {
  const next = new Set(set);
  if (!next.delete(id)) next.add(id);
  return next;
}

/**
 * The one to-do store of the main page. It lives outside component state, so operations called one after
 * another apply in call order; `useTodoStore` subscribes the views.
 */
export class TodoStore implements TodoOperations {
  private state: StoreState;
  private readonly history = new UndoHistory();
  private readonly listeners = new Set<StoreListener>();
  private readonly clock: Clock;
  private readonly writer: StoreWriter;
  private readonly currentTodos = new CurrentTodos();
  /** The operations bound to this store, for handing to views. */
  readonly operations: TodoOperations;
  /** To-dos the start found nested past the depth cap and put at it (0 when none), for the user. */
  readonly movedUpAtStart: number;

  constructor(options: TodoStoreOptions = {}) {
    const storage = options.storage ?? defaultStorage();
    const console = options.console ?? globalThis.console;
    this.clock = options.clock ?? systemClock;
    const loaded = loadStoreState(storage, { newId: () => newTodoId(this.clock) });
    if (loaded.problems.length > 0) {
      console.warn(`tasklark: stored to-dos were mended:\n${loaded.problems.join("\n")}`);
    }
    this.writer = new StoreWriter(storage, console, loaded.workspacesBackup);
    this.state = {
      workspaces: loaded.workspaces,
      currentWorkspaceIndex: loaded.currentWorkspaceIndex,
      isShowingAllTodos: loaded.isShowingAllTodos,
      currentTodos: [],
      collapsedTodos: loaded.collapsedTodos,
      expandedCompleted: loaded.expandedCompleted,
      isTabRowCollapsed: loaded.isTabRowCollapsed,
      historyGen: 0,
    };
    this.state = { ...this.state, currentTodos: this.currentTodosOf(this.state) };
    this.movedUpAtStart = loaded.movedUp;
    // Kept as mended (the stored text first goes under the backup key), so the next start finds
    // nothing to move and says nothing again.
    if (loaded.movedUp > 0) this.writer.workspaces(this.state);
    const operations: Partial<Record<keyof TodoOperations, unknown>> = {};
    for (const name of OPERATION_NAMES)
      operations[name] = (this[name] as (...args: never[]) => unknown).bind(this);
    this.operations = Object.freeze(operations) as TodoOperations;
  }

  getState(): StoreState {
    return this.state;
  }

  /** The list version last published (the sync engine's `workspaces()`). */
  workspaces(): WorkspaceList {
    return this.state.workspaces;
  }

  subscribe(listener: StoreListener): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Called once, at the first write local storage refuses; the change itself stays in memory. */
  onStorageFailure(listener: StorageFailureListener): () => void {
    return this.writer.onFailure(listener);
  }

  /** The stored text of unchanged to-dos and workspaces, kept by identity. */
  get listText(): ListText {
    return this.writer.listText;
  }

  get hasStorageFailed(): boolean {
    return this.writer.hasFailed;
  }

  // History

  undo(): boolean {
    return this.restore(this.history.undo(this.currentEntry()));
  }

  redo(): boolean {
    return this.restore(this.history.redo(this.currentEntry()));
  }

  clearHistory(): void {
    this.history.clear();
  }

  applyRemote(change: ListChange, historyChange: ListChange = change): void {
    this.history.rewrite((list) => {
      const rewritten = historyChange(list);
      return rewritten.length === 0 ? defaultWorkspaceList() : rewritten;
    });
    const { workspaces, currentWorkspaceIndex } = this.state;
    const answered = change(workspaces);
    if (answered === workspaces) return;
    const next = answered.length > 0 ? answered : defaultWorkspaceList();
    const current = workspaces[currentWorkspaceIndex];
    let index = current === undefined ? -1 : next.indexOf(current);
    const sharedId = current?.shared?.id;
    if (index < 0 && sharedId !== undefined) index = next.findIndex((w) => w.shared?.id === sharedId);
    if (index < 0) index = clamp(currentWorkspaceIndex, 0, next.length - 1);
    this.change(next, { record: false, index });
  }

  // Adding

  addTodo(): number | undefined {
    if (this.state.isShowingAllTodos) return undefined;
    const id = newTodoId(this.clock);
    this.change(this.changeInTargets((todos) => insertAt(todos, trailingDoneStart(todos), newTodo(id))));
    return id;
  }

  addTodoTo(workspaceIndex: number, fields: TodoFields): number {
    const { workspaces } = this.state;
    const index = clamp(workspaceIndex, 0, workspaces.length - 1);
    const id = newTodoId(this.clock);
    const todo = assignTodoFields(newTodo(id), fields);
    this.change(
      this.changeWorkspace(index, (w) => ({
        ...w,
        todos: insertAt(w.todos, trailingDoneStart(w.todos), todo),
      })),
    );
    return id;
  }

  addSubtodo(parentId: number, text = ""): number | undefined {
    if (this.state.isShowingAllTodos) return undefined;
    const id = newTodoId(this.clock);
    this.change(
      this.changeInTargets((todos) =>
        updateTodoById(todos, parentId, (parent) => ({
          ...parent,
          subtodos: insertAt(parent.subtodos, trailingDoneStart(parent.subtodos), newTodo(id, text)),
        })),
      ),
    );
    return id;
  }

  addTodoAfter(afterId: number): number | undefined {
    if (this.state.isShowingAllTodos) return undefined;
    const id = newTodoId(this.clock);
    this.change(
      this.changeInTargets((todos) =>
        updateListHolding(todos, afterId, (siblings, index) => insertAt(siblings, index + 1, newTodo(id))),
      ),
    );
    return id;
  }

  appendTodos(todos: readonly Todo[]): void {
    if (this.state.isShowingAllTodos) return;
    this.change(this.changeInTargets((list) => [...list, ...todos]));
  }

  // Changing

  updateTodoText(id: number, text: string): void {
    this.updateTodoFields(id, { text }, `text:${id}`);
  }

  updateTodoFields(id: number, fields: TodoFields, key?: string): void {
    const next = this.changeInTargets((todos) =>
      updateTodoById(todos, id, (todo) => assignTodoFields(todo, fields)),
    );
    this.change(next, key === undefined ? {} : { key });
  }

  toggleTodoDone(id: number, moveToBottom = false): void {
    const now = this.clock.now();
    this.change(
      this.changeInTargets((todos) =>
        updateListHolding(todos, id, (siblings, index) => toggleAt(siblings, index, now, moveToBottom)),
      ),
    );
  }

  resetDueRecurring(): void {
    const { workspaces } = this.state;
    const next = withDueReset(workspaces, this.clock.now());
    if (next !== workspaces) this.change(next, { record: false });
  }

  // Removing

  deleteTodo(id: number): void {
    this.change(this.changeInTargets((todos) => removeTodo(todos, id)?.list));
  }

  discardEmptyTodo(id: number, focusTargetId: number | null = null): void {
    const { workspaces } = this.state;
    const next = withoutEmptyTodo(workspaces, this.targetIndices(), id, focusTargetId);
    if (next !== workspaces) this.change(next, { record: false });
  }

  moveTodo(id: number, parentId: number | null | undefined, index: number): void {
    const { currentWorkspaceIndex } = this.state;
    const workspace = this.state.workspaces[currentWorkspaceIndex];
    const todos = workspace && moveInTree(workspace.todos, id, parentId, index);
    if (todos !== undefined)
      this.change(this.changeWorkspace(currentWorkspaceIndex, (w) => ({ ...w, todos })));
  }

  deleteAllCompleted(): void {
    this.change(withoutCompleted(this.state.workspaces, this.targetIndices()));
  }

  deleteCompletedSubtodos(id: number): void {
    this.change(
      this.changeInTargets((todos) => {
        return updateTodoById(todos, id, (todo) => {
          const subtodos = pruneCompleted(todo.subtodos);
          return subtodos === todo.subtodos ? todo : { ...todo, subtodos };
        });
      }),
    );
  }

  // View flags

  toggleCollapseSubtodos(id: number): void {
    const collapsedTodos = toggled(this.state.collapsedTodos, id);
    this.publish({ collapsedTodos });
    this.writer.idSet(COLLAPSED_TODOS_KEY, collapsedTodos);
  }

  toggleCompletedGroup(id: number): void {
    const expandedCompleted = toggled(this.state.expandedCompleted, id);
    this.publish({ expandedCompleted });
    this.writer.idSet(EXPANDED_COMPLETED_KEY, expandedCompleted);
  }

  toggleTabRow(): void {
    const isTabRowCollapsed = !this.state.isTabRowCollapsed;
    this.publish({ isTabRowCollapsed });
    this.writer.boolean(TAB_ROW_COLLAPSED_KEY, isTabRowCollapsed);
  }

  // Workspaces

  switchWorkspace(index: number): void {
    const currentWorkspaceIndex = clamp(index, 0, this.state.workspaces.length - 1);
    this.publish({ currentWorkspaceIndex, isShowingAllTodos: false });
    this.writer.workspaces(this.state);
  }

  showAllTodos(): void {
    this.publish({ isShowingAllTodos: true });
    this.writer.workspaces(this.state);
  }

  addWorkspace(name: string): void {
    const next = [...this.state.workspaces, { name, todos: [], pinned: false }];
    this.change(next, { index: next.length - 1, showAll: false });
  }

  renameWorkspace(index: number, name: string, color?: string | null): void {
    this.change(this.changeWorkspace(index, (workspace) => renamedWorkspace(workspace, name, color)));
  }

  deleteWorkspace(index: number): void {
    const { workspaces } = this.state;
    if (workspaces.length <= 1) return;
    const next = workspaces.filter((_, i) => i !== index);
    this.change(next, { index: clamp(index - 1, 0, next.length - 1), showAll: false });
  }

  pinWorkspace(index: number): void {
    this.change(this.changeWorkspace(index, (workspace) => ({ ...workspace, pinned: true })));
  }

  unpinWorkspace(index: number): void {
    this.change(this.changeWorkspace(index, (workspace) => ({ ...workspace, pinned: false })));
  }

  reorderWorkspaces(from: number, to: number): void {
    const moved = reorderedWorkspaces(this.state.workspaces, from, to, this.state.currentWorkspaceIndex);
    if (moved !== undefined) this.change(moved.workspaces, { index: moved.current });
  }

  importWorkspaces(workspaces: WorkspaceList): void {
    const imported = workspaces.map((workspace) => omit(workspace, "shared"));
    this.change(imported.length > 0 ? imported : defaultWorkspaceList(), { index: 0, showAll: false });
  }

  // Internals

  private currentEntry(): HistoryEntry {
    const { workspaces, currentWorkspaceIndex, isShowingAllTodos } = this.state;
    return { workspaces, workspaceIndex: currentWorkspaceIndex, showAll: isShowingAllTodos };
  }

  private restore(entry: HistoryEntry | undefined): boolean {
    if (entry === undefined) return false;
    this.publish({
      workspaces: entry.workspaces,
      currentWorkspaceIndex: clamp(entry.workspaceIndex, 0, entry.workspaces.length - 1),
      isShowingAllTodos: entry.showAll,
      historyGen: this.state.historyGen + 1,
    });
    this.writer.workspaces(this.state);
    return true;
  }

  private targetIndices(): number[] {
    const { workspaces, currentWorkspaceIndex, isShowingAllTodos } = this.state;
    return targetIndices(workspaces, currentWorkspaceIndex, isShowingAllTodos);
  }

  private changeInTargets(change: (todos: TodoList) => TodoList | undefined): WorkspaceList {
    return changeInTargets(this.state.workspaces, this.targetIndices(), change);
  }

  private changeWorkspace(index: number, change: (workspace: Workspace) => Workspace): WorkspaceList {
    return changeWorkspace(this.state.workspaces, index, change);
  }

  /** Records (unless told not to), publishes the new list version and writes it. */
  private change(workspaces: WorkspaceList, options: ChangeOptions = {}): void {
    if (options.record !== false) this.history.record(this.currentEntry(), options.key);
    this.publish({
      workspaces,
      currentWorkspaceIndex: options.index ?? this.state.currentWorkspaceIndex,
      isShowingAllTodos: options.showAll ?? this.state.isShowingAllTodos,
    });
    this.writer.workspaces(this.state);
  }

  private publish(patch: Partial<Omit<StoreState, "currentTodos">>): void {
    const next = { ...this.state, ...patch };
    const previous = this.state;
    const sameView =
      next.workspaces === previous.workspaces &&
      next.currentWorkspaceIndex === previous.currentWorkspaceIndex &&
      next.isShowingAllTodos === previous.isShowingAllTodos;
    this.state = { ...next, currentTodos: sameView ? previous.currentTodos : this.currentTodosOf(next) };
    for (const listener of [...this.listeners]) listener(this.state);
  }

  private currentTodosOf(state: Omit<StoreState, "currentTodos">): TodoList {
    return this.currentTodos.of(state.workspaces, state.currentWorkspaceIndex, state.isShowingAllTodos);
  }
}
