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

/**
 * The to-dos a view of the list shows: the current workspace's own list, or in Show all every
 * workspace's to-dos tinted with its colour. Tinted lists are kept per workspace version, so a
 * switch or an edit elsewhere makes no new copies.
 */
export class CurrentTodos {
  private readonly tinted = new WeakMap<Workspace, readonly Todo[]>();
  private readonly taggedCopies: TaggedCopies = new WeakMap();

  of(workspaces: WorkspaceList, currentWorkspaceIndex: number, isShowingAllTodos: boolean): readonly Todo[] {
    if (!isShowingAllTodos) return workspaces[currentWorkspaceIndex]?.todos ?? [];
    return workspaces.flatMap((workspace) => {
      let todos = this.tinted.get(workspace);
      if (todos === undefined) {
        const color = workspace.color ?? null;
        todos = workspace.todos.map((todo) => withWorkspaceColor(todo, color, this.taggedCopies));
        this.tinted.set(workspace, todos);
      }
      return todos;
    });
  }
}

/**
 * The list with the workspace at `from` moved before the one at `to` (`to` = length: to the end), and
 * where the current workspace then stands; undefined for a move that changes nothing.
 */
export function reorderedWorkspaces(
  workspaces: WorkspaceList,
  from: number,
  to: number,
  current: number,
): { readonly workspaces: WorkspaceList; readonly current: number } | undefined {
  const moved = workspaces[from];
  if (moved === undefined || to < 0 || to > workspaces.length || to === from || to === from + 1)
    return undefined;
  const target = from < to ? to - 1 : to;
  const next = [...workspaces];
  next.splice(from, 1);
  next.splice(target, 0, moved);
  let index = current;
  if (current === from) index = target;
  else if (from < current && current <= target) index = current - 1;
  else if (target <= current && current < from) index = current + 1;
  return { workspaces: next, current: index };
}
