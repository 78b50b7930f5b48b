// The changes the engine makes to the store's list and to every undo and redo entry. Pure.

import type { ListChange } from "../../store/TodoStore";
import type { Todo, Workspace, WorkspaceList } from "../../store/types";
import { keepUnchanged } from "../keepUnchanged";
import { applyOps, type Op } from "../ops";
import { diffTodos } from "../opsDiff";
import { opsApplier } from "../versionRebase";
import type { WorkspaceSnapshot } from "../serverRecords";
import { withSharedMeta } from "./sharedMeta";

const holds = (id: string) => (workspace: Workspace) => workspace.shared?.id === id;

function arrived(snapshot: WorkspaceSnapshot, todos: readonly Todo[]): Workspace {
  return withSharedMeta({ name: snapshot.name, todos, pinned: true }, snapshot);
}

/**
 * The list change of a snapshot: the workspace takes the new local tree `next`, with any edit made
 * since the engine last looked (`previous`) replayed on top; a missing workspace arrives at the end.
 */
export function snapshotIntoList(
  snapshot: WorkspaceSnapshot,
  next: readonly Todo[],
  previous: readonly Todo[] | undefined,
): ListChange {
  return (list) => {
    const at = list.findIndex(holds(snapshot.id));
    const found = list[at];
    if (found === undefined) return [...list, arrived(snapshot, next)];
    const todos = replayOnto(next, previous, found.todos);
    return list.map((workspace, index) =>
      index === at ? { ...withSharedMeta(workspace, snapshot), todos } : workspace,
    );
  };
}

/** Edits made here since the engine last looked (`previous`) are replayed on top; what neither side touched keeps its objects. */
function replayOnto(
  next: readonly Todo[],
  previous: readonly Todo[] | undefined,
  shown: readonly Todo[],
): readonly Todo[] {
  const replayed =
    previous === undefined || shown === previous ? next : applyOps(next, diffTodos(previous, shown));
  return keepUnchanged(shown, replayed);
}

/** The shared workspace takes the new local tree `next` (edits since `previous` replayed on top); the rest of it stays. */
export function todosIntoList(
  id: string,
  next: readonly Todo[],
  previous: readonly Todo[] | undefined,
): ListChange {
  return (list) =>
    list.some(holds(id))
      ? list.map((workspace) =>
          holds(id)(workspace)
            ? { ...workspace, todos: replayOnto(next, previous, workspace.todos) }
            : workspace,
        )
      : list;
}

/** `delta` reaches the shared workspace in every entry that holds it. */
export function deltaIntoHistory(id: string, delta: () => readonly Op[]): ListChange {
  let rebase: ((tree: readonly Todo[]) => readonly Todo[]) | undefined;
  return (list) => {
    if (!list.some(holds(id))) return list;
    rebase ??= opsApplier(delta());
    const applier = rebase;
    return list.map((workspace) =>
      holds(id)(workspace) ? { ...workspace, todos: applier(workspace.todos) } : workspace,
    );
  };
}

/**
 * The history change of a snapshot: others' changes (`delta`, made at the first entry that holds the
 * workspace) reach every entry, so undo keeps them.
 */
export function snapshotIntoHistory(
  snapshot: WorkspaceSnapshot,
  delta: () => readonly Op[],
  next: readonly Todo[],
): ListChange {
  // One applier for every entry: the entries share most subtrees, and each is searched once.
  let rebase: ((tree: readonly Todo[]) => readonly Todo[]) | undefined;
  const isIt = holds(snapshot.id);
  return (list) => {
    if (!list.some(isIt)) return [...list, arrived(snapshot, next)];
    rebase ??= opsApplier(delta());
    const applier = rebase;
    return list.map((workspace) =>
      isIt(workspace)
        ? { ...withSharedMeta(workspace, snapshot), todos: applier(workspace.todos) }
        : workspace,
    );
  };
}

export function removeShared(id: string): ListChange {
  return (list) => (list.some(holds(id)) ? list.filter((workspace) => !holds(id)(workspace)) : list);
}

export const removeEveryShared: ListChange = (list) =>
  list.some((workspace) => workspace.shared !== undefined)
    ? list.filter((workspace) => workspace.shared === undefined)
    : list;

/** The workspace keeps its name, colour, pin and to-dos, and is no longer shared. */
export function unshare(id: string): ListChange {
  return (list) =>
    list.some(holds(id))
      ? list.map((workspace) => {
          if (!holds(id)(workspace)) return workspace;
          const { shared: _shared, ...rest } = workspace;
          return rest;
        })
      : list;
}

/**
 * The given workspace (or, where the list no longer holds that object, the first unshared one of its
 * name) becomes the shared one the server answered, keeping its own to-dos.
 */
export function shareInto(given: Workspace, answer: WorkspaceSnapshot): ListChange {
  return (list: WorkspaceList) => {
    let at = list.indexOf(given);
    if (at < 0) at = list.findIndex((w) => w.shared === undefined && w.name === given.name);
    if (at < 0) return list;
    return list.map((workspace, index) => (index === at ? withSharedMeta(workspace, answer) : workspace));
  };
}
