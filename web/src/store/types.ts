// The data model shared by the store, the syntax helpers, the views and (later) the sync engine.
// The same property names are used in local storage, in the export file and on the sync wire.

export const RECUR_VALUES = [
  "daily",
  "weekdays",
  "weekly",
  "monthly",
  "mon",
  "tue",
  "wed",
  "thu",
  "fri",
  "sat",
  "sun",
] as const;
export type RecurValue = (typeof RECUR_VALUES)[number];

export type Priority = 1 | 2 | 3;

export interface Todo {
  readonly id: number;
  readonly text: string;
  readonly done: boolean;
  readonly subtodos: readonly Todo[];
  readonly tags?: readonly string[];
  readonly priority?: Priority;
  /** Data from outside is repaired before it gets here, so only known rules are stored. */
  readonly recur?: RecurValue;
  readonly doneAt?: number;
  readonly originalIndex?: number;
  readonly assignee?: string;
  /** Only on the copies handed out by the Show all view; never stored. */
  readonly workspaceColor?: string | null;
}

export interface SharedInfo {
  readonly id: string;
  readonly owner: string;
  readonly members: readonly string[];
}

export interface Workspace {
  readonly name: string;
  readonly todos: readonly Todo[];
  readonly pinned?: boolean;
  readonly color?: string;
  readonly shared?: SharedInfo;
}

export type WorkspaceList = readonly Workspace[];

/** What the store publishes to the views; a new object on every publish. */
export interface StoreState {
  readonly workspaces: WorkspaceList;
  readonly currentWorkspaceIndex: number;
  readonly isShowingAllTodos: boolean;
  /** The current workspace's root list, or in Show all every workspace's, tinted with its colour. */
  readonly currentTodos: readonly Todo[];
  readonly collapsedTodos: ReadonlySet<number>;
  readonly expandedCompleted: ReadonlySet<number>;
  readonly isTabRowCollapsed: boolean;
  /** Counts successful undos and redos, so text fields know to take the restored text. */
  readonly historyGen: number;
}

export interface HistoryEntry {
  readonly workspaces: WorkspaceList;
  readonly workspaceIndex: number;
  readonly showAll: boolean;
}
