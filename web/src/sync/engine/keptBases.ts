// Before the engine runs (its code is still loading), the page may change a shared root that a stored
// record points at in the list: the list's next write would take the record's only copy of what the
// server had. The record gets that root whole first, from the list as it was loaded.

import type { StorageLike } from "../../store/storage";
import { SHARED_SYNC_KEY } from "../../store/storageKeys";
import type { Todo, WorkspaceList } from "../../store/types";
import { isRootReference, type SameRoots } from "./sameRoots";
import { readJson } from "./storedJson";

const todosOf = (list: WorkspaceList, id: string): readonly Todo[] | undefined =>
  list.find((workspace) => workspace.shared?.id === id)?.todos;

/** Writes out whole every referenced root that `now` holds as another object than `loaded` did. */
export function keepBases(
  storage: StorageLike,
  loaded: WorkspaceList,
  now: WorkspaceList,
  roots: SameRoots,
): void {
  if (loaded === now) return;
  const records = readJson(storage, SHARED_SYNC_KEY);
  if (typeof records !== "object" || records === null || Array.isArray(records)) return;
  let changed = false;
  for (const [id, record] of Object.entries(records as Record<string, unknown>)) {
    const server = (record as { server?: unknown } | null)?.server;
    if (!Array.isArray(server)) continue;
    const before = todosOf(loaded, id);
    const after = todosOf(now, id);
    if (before === after) continue;
    const current = new Map((after ?? []).map((todo) => [todo.id, todo]));
    server.forEach((entry: unknown, at) => {
      if (!isRootReference(entry)) return;
      const root = roots.resolve(entry, before);
      if (root === undefined || current.get(root.id) === root) return;
      server[at] = root;
      changed = true;
    });
  }
  if (changed) storage.setItem(SHARED_SYNC_KEY, JSON.stringify(records));
}
