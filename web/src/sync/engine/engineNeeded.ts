// Whether the page needs the sync engine before anyone signs in.

import type { StorageLike } from "../../store/storage";
import { SHARED_SYNC_KEY } from "../../store/storageKeys";
import type { WorkspaceList } from "../../store/types";
import { readJson } from "./storedJson";

export const holdsSharedWorkspace = (list: WorkspaceList): boolean =>
  list.some((workspace) => workspace.shared !== undefined);

/**
 * A shared workspace in the list, or sync records kept from an earlier run (edits not yet sent among
 * them): the engine must run to keep them, signed in or not. Unreadable records count, so the engine
 * is the one that says what it drops.
 */
export function needsEngine(list: WorkspaceList, storage: StorageLike): boolean {
  if (holdsSharedWorkspace(list)) return true;
  const records = readJson(storage, SHARED_SYNC_KEY);
  if (records === undefined) return false;
  return typeof records !== "object" || records === null || Object.keys(records).length > 0;
}
