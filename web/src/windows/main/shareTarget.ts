// Which workspace the share dialog is about. It is held by the workspace itself, never by its place in
// the list: a remote change that adds or removes shared workspaces moves the others, and the dialog
// must not end up on one of them.

import type { Workspace, WorkspaceList } from "../../store";

/** A shared workspace by its shared id; a local one by the object the list held when it was last seen. */
export type ShareTarget = { readonly sharedId: string } | { readonly local: Workspace };

export function shareTargetOf(workspace: Workspace): ShareTarget {
  return workspace.shared ? { sharedId: workspace.shared.id } : { local: workspace };
}

export function findShareTarget(target: ShareTarget, list: WorkspaceList): Workspace | undefined {
  if ("sharedId" in target) return list.find((workspace) => workspace.shared?.id === target.sharedId);
  return list.includes(target.local) ? target.local : undefined;
}

const unshared = (list: WorkspaceList) => list.filter((workspace) => !workspace.shared);

/**
 * The target after the store published `next` in place of `previous`, or null when its workspace went.
 * An edit replaces a local workspace by a new object: the successor keeps its to-dos (a rename, or
 * sharing it) or else its rank among the local workspaces, and is an object that `previous` did not hold.
 */
export function followShareTarget(
  target: ShareTarget,
  previous: WorkspaceList,
  next: WorkspaceList,
): ShareTarget | null {
  if ("sharedId" in target) return findShareTarget(target, next) ? target : null;
  const { local } = target;
  if (next.includes(local)) return target;
  const fresh = next.filter((workspace) => !previous.includes(workspace));
  // Only one, since empty workspaces may hold the same empty list.
  const sameTodos = fresh.filter((workspace) => workspace.todos === local.todos);
  if (sameTodos.length === 1 && sameTodos[0]) return shareTargetOf(sameTodos[0]);
  const before = unshared(previous);
  const after = unshared(next);
  const rank = before.indexOf(local);
  const successor = after[rank];
  if (rank < 0 || before.length !== after.length || !successor || !fresh.includes(successor)) return null;
  return { local: successor };
}
