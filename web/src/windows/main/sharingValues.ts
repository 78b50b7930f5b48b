// What the main window derives from the sync engine's data for the hub, the tab bar and the to-do views.

import { collectTodoIds, findTodo } from "../../store";
import type { WorkspaceList } from "../../store";
import type { PresenceByTodo, PresencePerson } from "../../sync/presence";
import { directoryName } from "../../sync/engine/engineTypes";
import type { Directory, PresenceLocation, PresenceMap } from "../../sync/useSyncTypes";
import type { PresentPerson, WorkspacePresence } from "../../views/tabs";

export interface ViewPlace {
  readonly workspaces: WorkspaceList;
  readonly currentWorkspaceIndex: number;
  readonly isShowingAllTodos: boolean;
}

/** The workspaces whose to-dos the list shows. */
export function workspacesInView(place: ViewPlace): WorkspaceList {
  if (place.isShowingAllTodos) return place.workspaces;
  const current = place.workspaces[place.currentWorkspaceIndex];
  return current ? [current] : [];
}

/**
 * Where the user is, as the hub hears it: the shared workspace in view that holds the focused to-do,
 * or with nothing focused the current workspace (never a workspace in Show all); nowhere while collapsed.
 */
export function reportedLocation(
  place: ViewPlace,
  collapsed: boolean,
  focused: number | null,
): PresenceLocation | null {
  if (collapsed) return null;
  const inView = workspacesInView(place);
  const workspace =
    focused === null
      ? place.isShowingAllTodos
        ? undefined
        : inView[0]
      : inView.find((candidate) => findTodo(candidate.todos, focused) !== undefined);
  if (!workspace?.shared) return null;
  return { workspace: workspace.shared.id, todo: focused };
}

const SOMEONE = "Someone";

/** The engine's presence with the directory's names, by shared workspace id. */
export function presenceByWorkspace(presence: PresenceMap, names: Directory["names"]): WorkspacePresence {
  const result = new Map<string, readonly PresentPerson[]>();
  for (const [id, entries] of Object.entries(presence))
    result.set(
      id,
      entries.map((entry) => ({
        id: entry.user,
        name: directoryName(names, entry.user) ?? SOMEONE,
        todo: entry.todo,
      })),
    );
  return result;
}

/** The shared workspaces' ids among those in view, as one text, so that equal lists compare equal. */
export function sharedIdsKey(inView: WorkspaceList): string {
  return inView.flatMap((workspace) => (workspace.shared ? [workspace.shared.id] : [])).join("\n");
}

/** Every to-do id of the shared workspaces in view, at any depth. */
export function sharedTodoIds(inView: WorkspaceList): number[] {
  return inView.flatMap((workspace) => (workspace.shared ? collectTodoIds(workspace.todos) : []));
}

/** People at a to-do of a shared workspace in view, by to-do id, in the order of the presence lists. */
export function presenceByTodo(sharedIds: readonly string[], presence: WorkspacePresence): PresenceByTodo {
  const result = new Map<number, PresencePerson[]>();
  for (const id of sharedIds)
    for (const person of presence.get(id) ?? []) {
      if (person.todo === null) continue;
      const at = result.get(person.todo);
      const entry = { id: person.id, name: person.name, todo: person.todo };
      if (at) at.push(entry);
      else result.set(person.todo, [entry]);
    }
  return result;
}
