// What the server keeps. The service talks to this interface only: SQLite for one node, PostgreSQL for
// several instances on one database. The storage hands out versions itself, from one sequence for the
// whole database, and writes a workspace only if it is still at the version the change was built on:
// two instances can never both build on the same version, and every workspace's versions keep rising,
// across deletions and restarts.

import type { Todo } from "../domain/ops.ts";

/** A workspace as the service builds it, before the storage gives it a version. */
export interface WorkspaceDraft {
  /** The client-made UUID, lower case. */
  readonly id: string;
  readonly name: string;
  readonly color: string | null;
  readonly owner: string;
  /** Every member's user id, the owner's first. */
  readonly members: readonly string[];
  readonly todos: readonly Todo[];
}

export interface WorkspaceRecord extends WorkspaceDraft {
  readonly version: number;
}

export interface Account {
  readonly id: string;
  readonly name: string;
}

/**
 * What a change builds on: the workspace's stored version; null for a new workspace (its id never used,
 * deleted ids included); or `{ after: i }`, whatever version change `i` of the same commit takes.
 */
export type Base = number | null | { readonly after: number };

export type StorageChange =
  | {
      readonly type: "put";
      readonly workspace: WorkspaceDraft;
      /** `workspace.todos` as JSON, made once by the caller (which measured it). */
      readonly todosJson: string;
      readonly membersChanged: boolean;
      readonly base: Base;
    }
  | { readonly type: "delete"; readonly id: string; readonly base: Base }
  | { readonly type: "account"; readonly account: Account };

/** Per change of a commit: the version it took, or null where its base no longer held. */
export type CommitResult = readonly (number | null)[];

export interface DirectoryRead {
  /** Grows with every account written; 0 for none. */
  readonly version: number;
  readonly accounts: readonly Account[];
}

export interface Storage {
  workspace(id: string): Promise<WorkspaceRecord | undefined>;
  /** The stored version of the workspace (undefined: none), to check a kept copy cheaply. */
  version(id: string): Promise<number | undefined>;
  /** Whether a workspace of this id was deleted: its id is never used again. */
  wasDeleted(id: string): Promise<boolean>;
  /** The workspaces the user is a member of, as {id, version}, by id. */
  workspacesOf(userId: string): Promise<{ id: string; version: number }[]>;
  /** The directory's version, with the accounts written after version `since` (every one without). */
  directory(since?: number): Promise<DirectoryRead>;
  directoryVersion(): Promise<number>;
  /**
   * Writes the changes in order in one transaction. A put or delete whose base no longer holds is left
   * out (null in the result) and the others are written; once it resolves they survive a crash or power
   * loss. An account takes a directory version.
   */
  commit(changes: readonly StorageChange[]): Promise<CommitResult>;
  close(): Promise<void>;
}
