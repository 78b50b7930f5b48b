import type { TodoFields } from "../syntax/fields";
import { isCssColor } from "./cssColor";
import { UndoHistory } from "./history";
import { newTodoId, systemClock } from "./ids";
import type { Clock } from "./ids";
import {
  loadStoreState,
  persistBoolean,
  persistIdSet,
  persistWorkspaceIndex,
  persistWorkspaces,
  persistWorkspacesBackup,
} from "./persist";
import { ListText } from "./listText";
import { defaultStorage } from "./storage";
import type { StorageLike } from "./storage";
import { COLLAPSED_TODOS_KEY, EXPANDED_COMPLETED_KEY, TAB_ROW_COLLAPSED_KEY } from "./storageKeys";
import { assignTodoFields, isEmptyTodo, resetDue, toggleAt } from "./todoEdits";
import {
  clamp,
  findParent,
  findTodo,
  insertAt,
  isInSubtree,
  newTodo,
  omit,
  pruneCompleted,
  removeAt,
  removeTodo,
  replaceAt,
  trailingDoneStart,
  updateListHolding,
  updateTodoById,
} from "./tree";
import type { TodoList } from "./tree";
import type { HistoryEntry, StoreState, Todo, Workspace, WorkspaceList } from "./types";
import { defaultWorkspaceList, withWorkspaceColor } from "./workspaces";
import type { TaggedCopies } from "./workspaces";

export interface TodoStoreOptions {
  /** Local storage by default. */
  readonly storage?: StorageLike;
  readonly clock?: Clock;
  readonly console?: Pick<Console, "error" | "warn">;
}

export type StoreListener = (state: StoreState) => void;
export type StorageFailureListener = (error: unknown) => void;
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

const OPERATION_NAMES = [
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
  private readonly failureListeners = new Set<StorageFailureListener>();
  private readonly storage: StorageLike;
  private readonly clock: Clock;
  private readonly console: Pick<Console, "error" | "warn">;
  private storageFailure: { error: unknown } | undefined;
  /** The unreadable stored text still to be kept before `workspaces` is first written. */
  private pendingBackup: string | undefined;
  private readonly tinted = new WeakMap<Workspace, TodoList>();
  private readonly taggedCopies: TaggedCopies = new WeakMap();
  /** The stored text of unchanged to-dos and workspaces, kept by identity. */
  readonly listText = new ListText();
  /** The list version local storage holds (none before the first write, or after a refused one). */
  private writtenList: WorkspaceList | undefined;
  /** The operations bound to this store, for handing to views. */
  readonly operations: TodoOperations;

  constructor(options: TodoStoreOptions = {}) {
    this.storage = options.storage ?? defaultStorage();
    this.clock = options.clock ?? systemClock;
    this.console = options.console ?? globalThis.console;
    const loaded = loadStoreState(this.storage, { newId: () => newTodoId(this.clock) });
    if (loaded.problems.length > 0) {
      this.console.warn(`tasklark: stored to-dos were mended:\n${loaded.problems.join("\n")}`);
    }
    this.pendingBackup = loaded.workspacesBackup;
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
    this.state = { ...this.state, currentTodos: this.computeCurrentTodos(this.state) };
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
    this.failureListeners.add(listener);
    return () => void this.failureListeners.delete(listener);
  }

  get hasStorageFailed(): boolean {
    return this.storageFailure !== undefined;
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
    const now = this.clock.now();
    const { workspaces } = this.state;
    let changed = false;
    const next = workspaces.map((workspace) => {
      const todos = resetDue(workspace.todos, now);
      if (todos === workspace.todos) return workspace;
      changed = true;
      return { ...workspace, todos };
    });
    if (changed) this.change(next, { record: false });
  }

  // Removing

  deleteTodo(id: number): void {
    this.change(this.changeInTargets((todos) => removeTodo(todos, id)?.list));
  }

  discardEmptyTodo(id: number, focusTargetId: number | null = null): void {
    const { workspaces } = this.state;
    let next = workspaces;
    for (const index of this.targetIndices()) {
      const workspace = next[index] as Workspace;
      let todos = workspace.todos;
      let currentId: number | undefined = id;
      while (currentId !== undefined) {
        const todo = findTodo(todos, currentId);
        if (todo === undefined || !isEmptyTodo(todo)) break;
        const parent = findParent(todos, currentId);
        todos = removeTodo(todos, currentId)?.list ?? todos;
        currentId = parent !== undefined && parent.id !== focusTargetId ? parent.id : undefined;
      }
      if (todos !== workspace.todos) next = replaceAt(next, index, { ...workspace, todos });
    }
    if (next !== workspaces) this.change(next, { record: false });
  }

  moveTodo(id: number, parentId: number | null | undefined, index: number): void {
    const { currentWorkspaceIndex } = this.state;
    const workspace = this.state.workspaces[currentWorkspaceIndex];
    if (workspace === undefined) return;
    const intoParent = parentId !== null && parentId !== undefined;
    if (intoParent && (parentId === id || isInSubtree(workspace.todos, parentId, id))) return;
    const taken = removeTodo(workspace.todos, id);
    if (taken === undefined) return;
    const { list, removed } = taken;
    const todos = intoParent
      ? (updateTodoById(list, parentId, (parent) => ({
          ...parent,
          subtodos: insertAt(parent.subtodos, clamp(index, 0, parent.subtodos.length), removed),
        })) ?? [...list, removed])
      : insertAt(list, clamp(index, 0, list.length), removed);
    this.change(this.changeWorkspace(currentWorkspaceIndex, (w) => ({ ...w, todos })));
  }

  deleteAllCompleted(): void {
    const targets = new Set(this.targetIndices());
    const next = this.state.workspaces.map((workspace, index) => {
      if (!targets.has(index)) return workspace;
      const todos = pruneCompleted(workspace.todos);
      return todos === workspace.todos ? workspace : { ...workspace, todos };
    });
    this.change(next);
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
    this.write(() => persistIdSet(this.storage, COLLAPSED_TODOS_KEY, collapsedTodos));
  }

  toggleCompletedGroup(id: number): void {
    const expandedCompleted = toggled(this.state.expandedCompleted, id);
    this.publish({ expandedCompleted });
    this.write(() => persistIdSet(this.storage, EXPANDED_COMPLETED_KEY, expandedCompleted));
  }

  toggleTabRow(): void {
    const isTabRowCollapsed = !this.state.isTabRowCollapsed;
    this.publish({ isTabRowCollapsed });
    this.write(() => persistBoolean(this.storage, TAB_ROW_COLLAPSED_KEY, isTabRowCollapsed));
  }

  // Workspaces

  switchWorkspace(index: number): void {
    const currentWorkspaceIndex = clamp(index, 0, this.state.workspaces.length - 1);
    this.publish({ currentWorkspaceIndex, isShowingAllTodos: false });
    this.writeWorkspaces();
  }

  showAllTodos(): void {
    this.publish({ isShowingAllTodos: true });
    this.writeWorkspaces();
  }

  addWorkspace(name: string): void {
    const next = [...this.state.workspaces, { name, todos: [], pinned: false }];
    this.change(next, { index: next.length - 1, showAll: false });
  }

  renameWorkspace(index: number, name: string, color?: string | null): void {
    // Repair drops what is no colour, so storing one would lose it at the next load.
    if (typeof color === "string" && color !== "" && !isCssColor(color))
      throw new RangeError(`not a colour: ${JSON.stringify(color)}`);
    this.change(
      this.changeWorkspace(index, (workspace) => {
        const renamed = { ...workspace, name };
        if (color === undefined) return renamed;
        return color === null || color === "" ? omit(renamed, "color") : { ...renamed, color };
      }),
    );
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
    const { workspaces, currentWorkspaceIndex: current } = this.state;
    const moved = workspaces[from];
    if (moved === undefined || to < 0 || to > workspaces.length || to === from || to === from + 1) return;
    const target = from < to ? to - 1 : to;
    const next = insertAt(removeAt(workspaces, from), target, moved);
    let index = current;
    if (current === from) index = target;
    else if (from < current && current <= target) index = current - 1;
    else if (target <= current && current < from) index = current + 1;
    this.change(next, { index });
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
    this.writeWorkspaces();
    return true;
  }

  /** Workspaces an id is looked for in: all of them in Show all, else the current one. */
  private targetIndices(): number[] {
    const { workspaces, currentWorkspaceIndex, isShowingAllTodos } = this.state;
    return isShowingAllTodos ? workspaces.map((_, index) => index) : [currentWorkspaceIndex];
  }

  /**
   * A new outer list with the first target workspace for which `change` answers a root list rewritten;
   * when none answers, a new outer list all the same, so that the change publishes and records.
   */
  private changeInTargets(change: (todos: TodoList) => TodoList | undefined): WorkspaceList {
    const { workspaces } = this.state;
    for (const index of this.targetIndices()) {
      const workspace = workspaces[index];
      if (workspace === undefined) continue;
      const todos = change(workspace.todos);
      if (todos !== undefined)
        return replaceAt(workspaces, index, todos === workspace.todos ? workspace : { ...workspace, todos });
    }
    return workspaces.slice();
  }

  private changeWorkspace(index: number, change: (workspace: Workspace) => Workspace): WorkspaceList {
    const { workspaces } = this.state;
    const workspace = workspaces[index];
    return workspace === undefined ? workspaces.slice() : replaceAt(workspaces, index, change(workspace));
  }

  /** Records (unless told not to), publishes the new list version and writes it. */
  private change(workspaces: WorkspaceList, options: ChangeOptions = {}): void {
    if (options.record !== false) this.history.record(this.currentEntry(), options.key);
    this.publish({
      workspaces,
      currentWorkspaceIndex: options.index ?? this.state.currentWorkspaceIndex,
      isShowingAllTodos: options.showAll ?? this.state.isShowingAllTodos,
    });
    this.writeWorkspaces();
  }

  private publish(patch: Partial<Omit<StoreState, "currentTodos">>): void {
    const next = { ...this.state, ...patch };
    const previous = this.state;
    const sameView =
      next.workspaces === previous.workspaces &&
      next.currentWorkspaceIndex === previous.currentWorkspaceIndex &&
      next.isShowingAllTodos === previous.isShowingAllTodos;
    this.state = { ...next, currentTodos: sameView ? previous.currentTodos : this.computeCurrentTodos(next) };
    for (const listener of [...this.listeners]) listener(this.state);
  }

  private computeCurrentTodos(state: StoreState): TodoList {
    if (!state.isShowingAllTodos) return state.workspaces[state.currentWorkspaceIndex]?.todos ?? [];
    return state.workspaces.flatMap((workspace) => {
      let todos = this.tinted.get(workspace);
      if (todos === undefined) {
        const color = workspace.color ?? null;
        todos = workspace.todos.map((todo) => withWorkspaceColor(todo, color, this.taggedCopies));
        this.tinted.set(workspace, todos);
      }
      return todos;
    });
  }

  private writeWorkspaces(): void {
    const { workspaces, currentWorkspaceIndex, isShowingAllTodos } = this.state;
    this.write(() => {
      // Until the unreadable text is safe under its own key, the list is not written over it.
      if (this.pendingBackup !== undefined) {
        persistWorkspacesBackup(this.storage, this.pendingBackup);
        this.pendingBackup = undefined;
      }
      // Switching workspace or view publishes no new version: only the index changes.
      if (workspaces === this.writtenList) {
        persistWorkspaceIndex(this.storage, currentWorkspaceIndex, isShowingAllTodos);
        return;
      }
      this.writtenList = undefined;
      persistWorkspaces(this.storage, workspaces, currentWorkspaceIndex, isShowingAllTodos, (list) =>
        this.listText.of(list),
      );
      this.writtenList = workspaces;
    });
  }

  private write(action: () => void): void {
    try {
      action();
    } catch (error) {
      this.reportStorageFailure(error);
    }
  }

  private reportStorageFailure(error: unknown): void {
    if (this.storageFailure !== undefined) return;
    this.storageFailure = { error };
    this.console.error(
      "tasklark: local storage refused a write; changes are kept until the page closes",
      error,
    );
    for (const listener of [...this.failureListeners]) listener(error);
  }
}
