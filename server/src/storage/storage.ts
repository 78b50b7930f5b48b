// What the server keeps. The service talks to this interface only, so another database (PostgreSQL for a
// deployment of several instances) is one more implementation.

import type { Todo } from "../domain/ops.ts";

export interface WorkspaceRecord {
  /** The client-made UUID, lower case. */
  readonly id: string;
  readonly name: string;
  readonly color: string | null;
  readonly owner: string;
  /** Every member's user id, the owner's first. */
  readonly members: readonly string[];
  readonly version: number;
  readonly todos: readonly Todo[];
}

export interface Account {
  readonly id: string;
  readonly name: string;
}

export type StorageChange =
  | {
      readonly type: "put";
      readonly workspace: WorkspaceRecord;
      /** `workspace.todos` as JSON, made once by the caller (which measured it). */
      readonly todosJson: string;
      readonly membersChanged: boolean;
    }
  | { readonly type: "delete"; readonly id: string; readonly version: number }
  | { readonly type: "account"; readonly account: Account };

export interface Storage {
  /** The highest version ever committed (0 for a new store); a deletion uses up a version too. */
  lastVersion(): number;
  workspace(id: string): WorkspaceRecord | undefined;
  /** Whether a workspace of this id was deleted: its id is never used again. */
  wasDeleted(id: string): boolean;
  /** The workspaces the user is a member of, as {id, version}. */
  workspacesOf(userId: string): { id: string; version: number }[];
  accounts(): Account[];
  /** Writes the changes in order in one transaction; once it resolves they survive a crash or power loss. */
  commit(changes: readonly StorageChange[]): Promise<void>;
  close(): Promise<void>;
}
