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

/** Tagged copies by source to-do; a copy is reused only while it carries the colour asked for. */
export type TaggedCopies = WeakMap<Todo, Todo>;

/**
 * A copy of the to-do's tree with the owning workspace's colour on every to-do, for the Show all view.
 * Given the copies made before, every subtree whose source is unchanged keeps its copy, so an edit
 * copies only the path to the changed to-do and the views draw only that path again.
 */
export function withWorkspaceColor(
  todo: Todo,
  color: string | null,
  copies: TaggedCopies = new WeakMap(),
): Todo {
  const known = copies.get(todo);
  if (known !== undefined && known.workspaceColor === color) return known;
  const tagged: Todo = {
    ...todo,
    workspaceColor: color,
    subtodos: todo.subtodos.map((child) => withWorkspaceColor(child, color, copies)),
  };
  copies.set(todo, tagged);
  return tagged;
}
