// The shapes of the sync hook's input and result, and of the engine's methods that the main window
// uses. The views and the main window are written against these; the engine fulfils them.

import type { ListChange } from "../store/TodoStore";
import type { Workspace, WorkspaceList } from "../store/types";
import type { Account, SyncStatus } from "../views/common/syncState";
import type { Person } from "./serverRecords";

/** Who can be picked for sharing, and the names of everybody the user may see. */
export interface Directory {
  readonly members: readonly Person[];
  /** User id → display name. */
  readonly names: ReadonlyMap<string, string>;
}

/** Where this user is: a shared workspace, and the to-do they are at. */
export interface PresenceLocation {
  readonly workspace: string;
  readonly todo: number | null;
}

/** Shared workspace id → the other people in it; never the user, never an empty list. */
export type PresenceMap = ReadonlyMap<
  string,
  readonly { readonly user: string; readonly todo: number | null }[]
>;

/** The engine's methods that the views and the main window call. */
export interface SyncEngineApi {
  share(workspace: Workspace, members: readonly string[]): Promise<void>;
  setMembers(id: string, members: readonly string[]): Promise<void>;
  update(id: string, name: string, color: string | null): Promise<void>;
  leave(id: string): Promise<void>;
  remove(id: string): Promise<void>;
  stopSharing(id: string): Promise<void>;
  signIn(): Promise<void>;
  signOut(): Promise<void>;
  /** Operations not yet confirmed by the server. */
  unsynced(): number;
}

export interface UseSyncInput {
  readonly workspaces: WorkspaceList;
  readonly applyRemote: (change: ListChange, historyChange?: ListChange) => void;
  readonly clearHistory: () => void;
  readonly onRemoved: (name: string, owner: string) => void;
  readonly location: PresenceLocation | null;
}

export interface UseSyncResult {
  readonly engine: SyncEngineApi;
  readonly account: Account | null;
  readonly status: SyncStatus;
  readonly directory: Directory;
  readonly presence: PresenceMap;
}

export type UseSync = (input: UseSyncInput) => UseSyncResult;
