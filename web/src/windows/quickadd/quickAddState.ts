// What the quick-add window offers: the workspaces and the current index the main page last stored.

import { CURRENT_WORKSPACE_INDEX_KEY, WORKSPACES_KEY } from "../../store/storageKeys";
import { defaultStorage, type StorageLike } from "../../store/storage";
import { repairWorkspaces } from "../../store/repair";
import type { Workspace } from "../../store/types";
import { defaultWorkspaceList } from "../../store/workspaces";

export interface QuickAddState {
  readonly workspaces: readonly Workspace[];
  readonly currentWorkspaceIndex: number;
}

function readItem(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function readWorkspaces(storage: StorageLike): readonly Workspace[] {
  const raw = readItem(storage, WORKSPACES_KEY);
  // The main page writes its list only on a first change and shows the default list until then; the
  // same list here lets a first quick add land in it.
  if (raw === null) return defaultWorkspaceList();
  try {
    return repairWorkspaces(JSON.parse(raw)).workspaces;
  } catch {
    // Unreadable JSON offers nothing rather than breaking the window.
    return [];
  }
}

/** Show all (stored as -1), a negative or unreadable index gives the first workspace. */
export function readQuickAddState(storage: StorageLike = defaultStorage()): QuickAddState {
  const workspaces = readWorkspaces(storage);
  const parsed = Number.parseInt(readItem(storage, CURRENT_WORKSPACE_INDEX_KEY) ?? "", 10);
  const index = Number.isNaN(parsed) || parsed < 0 ? 0 : Math.min(parsed, Math.max(workspaces.length - 1, 0));
  return { workspaces, currentWorkspaceIndex: index };
}

export function cycleQuickAddWorkspace(index: number, step: 1 | -1, count: number): number {
  return count > 0 ? (index + step + count) % count : index;
}
