// The store's writes to local storage: the list's text rebuilt only where it changed, and one report
// when storage first refuses a write (the change itself stays in memory).

import { ListText } from "./listText";
import {
  persistBoolean,
  persistIdSet,
  persistWorkspaceIndex,
  persistWorkspaces,
  persistWorkspacesBackup,
} from "./persist";
import type { StorageLike } from "./storage";
import type { StoreState, WorkspaceList } from "./types";

export type StorageFailureListener = (error: unknown) => void;

export class StoreWriter {
  /** The stored text of unchanged to-dos and workspaces, kept by identity. */
  readonly listText = new ListText();
  private readonly failureListeners = new Set<StorageFailureListener>();
  private failure: { error: unknown } | undefined;
  /** The list version local storage holds (none before the first write, or after a refused one). */
  private writtenList: WorkspaceList | undefined;

  /** `pendingBackup`: the unreadable stored text still to be kept before `workspaces` is first written. */
  constructor(
    private readonly storage: StorageLike,
    private readonly console: Pick<Console, "error">,
    private pendingBackup: string | undefined,
  ) {}

  get hasFailed(): boolean {
    return this.failure !== undefined;
  }

  onFailure(listener: StorageFailureListener): () => void {
    this.failureListeners.add(listener);
    return () => void this.failureListeners.delete(listener);
  }

  workspaces(state: Pick<StoreState, "workspaces" | "currentWorkspaceIndex" | "isShowingAllTodos">): void {
    const { workspaces, currentWorkspaceIndex, isShowingAllTodos } = state;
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

  idSet(key: string, ids: ReadonlySet<number>): void {
    this.write(() => persistIdSet(this.storage, key, ids));
  }

  boolean(key: string, value: boolean): void {
    this.write(() => persistBoolean(this.storage, key, value));
  }

  private write(action: () => void): void {
    try {
      action();
    } catch (error) {
      this.reportFailure(error);
    }
  }

  private reportFailure(error: unknown): void {
    if (this.failure !== undefined) return;
    this.failure = { error };
    this.console.error(
      "tasklark: local storage refused a write; changes are kept until the page closes",
      error,
    );
    for (const listener of [...this.failureListeners]) listener(error);
  }
}
