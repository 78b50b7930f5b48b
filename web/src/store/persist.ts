// Loading the store's five keys once at start, and writing them back.

import { repairWorkspaces } from "./repair";
import type { RepairOptions } from "./repair";
import type { StorageLike } from "./storage";
import {
  COLLAPSED_TODOS_KEY,
  CURRENT_WORKSPACE_INDEX_KEY,
  EXPANDED_COMPLETED_KEY,
  TAB_ROW_COLLAPSED_KEY,
  WORKSPACES_BACKUP_KEY,
  WORKSPACES_KEY,
} from "./storageKeys";
import { clamp } from "./tree";
import type { WorkspaceList } from "./types";
import { defaultWorkspaceList } from "./workspaces";

export interface LoadedState {
  readonly workspaces: WorkspaceList;
  readonly currentWorkspaceIndex: number;
  readonly isShowingAllTodos: boolean;
  readonly collapsedTodos: Set<number>;
  readonly expandedCompleted: Set<number>;
  readonly isTabRowCollapsed: boolean;
  /**
   * The stored `workspaces` text when it could not be taken as it stood (not JSON, not a list, or
   * mended records): it goes under the backup key before the list is first written over it.
   */
  readonly workspacesBackup: string | undefined;
  /** What was mended or dropped, for the console. */
  readonly problems: readonly string[];
  /** To-dos stored nested past the depth cap, now at the cap. */
  readonly movedUp: number;
}

function read(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

function readWorkspaces(
  raw: string | null,
  options: RepairOptions,
): Pick<LoadedState, "workspaces" | "workspacesBackup" | "problems" | "movedUp"> {
  const fresh = { workspaces: defaultWorkspaceList(), workspacesBackup: undefined, problems: [], movedUp: 0 };
  if (raw === null) return fresh;
  const parsed = parseJson(raw);
  if (!parsed.ok) {
    return { ...fresh, workspacesBackup: raw, problems: ["workspaces: not JSON"] };
  }
  if (parsed.value === null || (Array.isArray(parsed.value) && parsed.value.length === 0)) return fresh;
  const { workspaces, problems, movedUp } = repairWorkspaces(parsed.value, options);
  return {
    workspaces: workspaces.length > 0 ? workspaces : defaultWorkspaceList(),
    workspacesBackup: problems.length > 0 ? raw : undefined,
    problems,
    movedUp,
  };
}

function readIdSet(raw: string | null): Set<number> {
  const parsed = raw === null ? { ok: false as const } : parseJson(raw);
  if (!parsed.ok || !Array.isArray(parsed.value)) return new Set();
  return new Set(parsed.value.filter((id): id is number => typeof id === "number" && Number.isFinite(id)));
}

export function loadStoreState(storage: StorageLike, options: RepairOptions = {}): LoadedState {
  const { workspaces, workspacesBackup, problems, movedUp } = readWorkspaces(
    read(storage, WORKSPACES_KEY),
    options,
  );
  const storedIndex = Number.parseInt(read(storage, CURRENT_WORKSPACE_INDEX_KEY) ?? "0", 10);
  const index = Number.isNaN(storedIndex) ? 0 : storedIndex;
  return {
    workspaces,
    isShowingAllTodos: index === -1,
    currentWorkspaceIndex: index === -1 ? 0 : clamp(index, 0, workspaces.length - 1),
    collapsedTodos: readIdSet(read(storage, COLLAPSED_TODOS_KEY)),
    expandedCompleted: readIdSet(read(storage, EXPANDED_COMPLETED_KEY)),
    isTabRowCollapsed: read(storage, TAB_ROW_COLLAPSED_KEY) === "true",
    workspacesBackup,
    problems,
    movedUp,
  };
}

/**
 * Writes the list and the current index ("-1" in Show all). Throws what the storage throws. The list's
 * text comes from `text` (JSON.stringify by default), so a writer that keeps texts by identity pays for
 * what changed.
 */
export function persistWorkspaces(
  storage: StorageLike,
  workspaces: WorkspaceList,
  currentWorkspaceIndex: number,
  isShowingAllTodos: boolean,
  text: (list: WorkspaceList) => string = JSON.stringify,
): void {
  storage.setItem(WORKSPACES_KEY, text(workspaces));
  persistWorkspaceIndex(storage, currentWorkspaceIndex, isShowingAllTodos);
}

export function persistWorkspaceIndex(
  storage: StorageLike,
  currentWorkspaceIndex: number,
  isShowingAllTodos: boolean,
): void {
  storage.setItem(CURRENT_WORKSPACE_INDEX_KEY, isShowingAllTodos ? "-1" : String(currentWorkspaceIndex));
}

/** Keeps the unreadable text once; an identical backup is not written again. */
export function persistWorkspacesBackup(storage: StorageLike, text: string): void {
  if (read(storage, WORKSPACES_BACKUP_KEY) !== text) storage.setItem(WORKSPACES_BACKUP_KEY, text);
}

export function persistIdSet(storage: StorageLike, key: string, ids: ReadonlySet<number>): void {
  storage.setItem(key, JSON.stringify([...ids]));
}

export function persistBoolean(storage: StorageLike, key: string, value: boolean): void {
  storage.setItem(key, JSON.stringify(value));
}
