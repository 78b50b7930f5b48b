// The shapes of the sync hook's input and result, and of the engine's methods that the main window
// uses. The views and the main window are written against these; the engine fulfils them.

import type { ListChange } from "../store/TodoStore";
import type { Workspace, WorkspaceList } from "../store/types";
import type { Account, SyncStatus } from "../views/common/syncState";
import type { Directory, PresenceLocation, PresenceMap } from "./engine/engineTypes";

export type { Directory, PresenceLocation, PresenceMap };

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
  /** Asks the server for the state now (the directory among it); never fails. */
  refresh(): Promise<void>;
}

export interface UseSyncInput {
  /** The list of the last render: the engine is told of each new one. */
  readonly workspaces: WorkspaceList;
  /**
   * The store's list as it stands at the moment of the call: the engine reads the list right after its
   * own changes to it, which no render has shown yet.
   */
  readonly currentWorkspaces: () => WorkspaceList;
  readonly applyRemote: (change: ListChange, historyChange?: ListChange) => void;
  readonly clearHistory: () => void;
  readonly onRemoved: (name: string, owner: string) => void;
  /** The server refused changes of the shared workspace `name`, which were taken back: its reasons. */
  readonly onRefused: (name: string, reasons: readonly string[]) => void;
  /** The server holds another owner's workspace under the id of the shared workspace `name`. */
  readonly onReplaced: (name: string) => void;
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
