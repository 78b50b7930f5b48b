import type { HistoryEntry, WorkspaceList } from "./types";
import { HISTORY_LIMIT } from "./workspaces";

/** Undo and redo stacks of whole list versions; versions share what did not change, so entries are cheap. */
export class UndoHistory {
  private past: HistoryEntry[] = [];
  private future: HistoryEntry[] = [];
  private lastKey: string | undefined;

  get canUndo(): boolean {
    return this.past.length > 0;
  }

  get canRedo(): boolean {
    return this.future.length > 0;
  }

  /** Records the state about to be replaced; a run of records with one key is one step. */
  record(entry: HistoryEntry, key?: string): void {
    if (this.past.at(-1)?.workspaces === entry.workspaces) return;
    if (key !== undefined && key === this.lastKey) return;
    this.past.push(entry);
    if (this.past.length > HISTORY_LIMIT) this.past.shift();
    this.future = [];
    this.lastKey = key;
  }

  /** Swaps the newest undo entry for the current state; undefined when there is none. */
  undo(current: HistoryEntry): HistoryEntry | undefined {
    return this.move(this.past, this.future, current);
  }

  redo(current: HistoryEntry): HistoryEntry | undefined {
    return this.move(this.future, this.past, current);
  }

  clear(): void {
    this.past = [];
    this.future = [];
  }

  /** Gives every entry the list the function answers (remote changes); the rest of an entry stays. */
  rewrite(change: (workspaces: WorkspaceList) => WorkspaceList): void {
    const apply = (entry: HistoryEntry): HistoryEntry => {
      const workspaces = change(entry.workspaces);
      return workspaces === entry.workspaces ? entry : { ...entry, workspaces };
    };
    this.past = this.past.map(apply);
    this.future = this.future.map(apply);
  }

  private move(from: HistoryEntry[], to: HistoryEntry[], current: HistoryEntry): HistoryEntry | undefined {
    const entry = from.pop();
    if (entry === undefined) return undefined;
    to.push(current);
    this.lastKey = undefined;
    return entry;
  }
}
