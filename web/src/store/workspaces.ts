import type { Todo, Workspace, WorkspaceList } from "./types";

export const DEFAULT_WORKSPACE: Workspace = Object.freeze({ name: "TODO", todos: Object.freeze([]) });

export const HISTORY_LIMIT = 100;

/** A list holding one fresh copy of the default workspace. */
export function defaultWorkspaceList(): WorkspaceList {
  return [{ name: DEFAULT_WORKSPACE.name, todos: [] }];
}

export function isPinned(workspace: Workspace): boolean {
  return workspace.pinned !== false;
}

/** Indices of the workspaces in display order: the pinned ones, then the unpinned, each in stored order. */
export function workspaceDisplayOrder(workspaces: WorkspaceList): number[] {
  const indices = workspaces.map((_, index) => index);
  return [
    ...indices.filter((index) => isPinned(workspaces[index] as Workspace)),
    ...indices.filter((index) => !isPinned(workspaces[index] as Workspace)),
  ];
}

/** A copy of the to-do's tree with the owning workspace's colour on every to-do, for the Show all view. */
export function withWorkspaceColor(todo: Todo, color: string | null): Todo {
  return {
    ...todo,
    workspaceColor: color,
    subtodos: todo.subtodos.map((child) => withWorkspaceColor(child, color)),
  };
}
