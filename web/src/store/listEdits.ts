// Edits of the whole workspace list, as new list versions: the store records, publishes and writes them.
import { isCssColor } from "./cssColor";
import { resetDue, withoutEmptyChain } from "./todoEdits";
import { omit, pruneCompleted, replaceAt } from "./tree";
import type { TodoList } from "./tree";
import type { Workspace, WorkspaceList } from "./types";

/** Workspaces an id is looked for in: all of them in Show all, else the current one. */
export function targetIndices(
  workspaces: WorkspaceList,
  currentWorkspaceIndex: number,
  isShowingAllTodos: boolean,
): number[] {
  return isShowingAllTodos ? workspaces.map((_, index) => index) : [currentWorkspaceIndex];
}

/**
 * A new outer list with the first target workspace for which `change` answers a root list rewritten;
 * when none answers, a new outer list all the same, so that the change publishes and records.
 */
export function changeInTargets(
  workspaces: WorkspaceList,
  targets: readonly number[],
  change: (todos: TodoList) => TodoList | undefined,
): WorkspaceList {
  for (const index of targets) {
    const workspace = workspaces[index];
    if (workspace === undefined) continue;
    const todos = change(workspace.todos);
    if (todos !== undefined)
      return replaceAt(workspaces, index, todos === workspace.todos ? workspace : { ...workspace, todos });
  }
  return workspaces.slice();
}

export function changeWorkspace(
  workspaces: WorkspaceList,
  index: number,
  change: (workspace: Workspace) => Workspace,
): WorkspaceList {
  const workspace = workspaces[index];
  return workspace === undefined ? workspaces.slice() : replaceAt(workspaces, index, change(workspace));
}

/** The list with every due repeating to-do open again; the same list when none is due. */
export function withDueReset(workspaces: WorkspaceList, now: number): WorkspaceList {
  let changed = false;
  const next = workspaces.map((workspace) => {
    const todos = resetDue(workspace.todos, now);
    if (todos === workspace.todos) return workspace;
    changed = true;
    return { ...workspace, todos };
  });
  return changed ? next : workspaces;
}

/** The empty to-do and the empty ancestors it leaves behind, taken out of the target workspaces. */
export function withoutEmptyTodo(
  workspaces: WorkspaceList,
  targets: readonly number[],
  id: number,
  focusTargetId: number | null,
): WorkspaceList {
  let next = workspaces;
  for (const index of targets) {
    const workspace = next[index] as Workspace;
    const todos = withoutEmptyChain(workspace.todos, id, focusTargetId);
    if (todos !== workspace.todos) next = replaceAt(next, index, { ...workspace, todos });
  }
  return next;
}

export function withoutCompleted(workspaces: WorkspaceList, targets: readonly number[]): WorkspaceList {
  const inTargets = new Set(targets);
  return workspaces.map((workspace, index) => {
    if (!inTargets.has(index)) return workspace;
    const todos = pruneCompleted(workspace.todos);
    return todos === workspace.todos ? workspace : { ...workspace, todos };
  });
}

/** A colour of undefined keeps the workspace's own; null or "" removes it. */
export function renamedWorkspace(workspace: Workspace, name: string, color?: string | null): Workspace {
  // Repair drops what is no colour, so storing one would lose it at the next load.
  if (typeof color === "string" && color !== "" && !isCssColor(color))
    throw new RangeError(`not a colour: ${JSON.stringify(color)}`);
  const renamed = { ...workspace, name };
  if (color === undefined) return renamed;
  return color === null || color === "" ? omit(renamed, "color") : { ...renamed, color };
}
