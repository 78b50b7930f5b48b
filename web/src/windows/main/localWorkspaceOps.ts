// The local workspace commands of a question that stays open while remote changes arrive. Those add and
// drop only shared workspaces, so a local workspace keeps its rank among the local ones: the index is
// found again from that rank when the question is answered, not taken from when it was asked.

import type { TodoStore, WorkspaceList } from "../../store";
import type { LocalWorkspaceOperations } from "./workspaceDialogs";

/** Where the local workspace that was at `index` in `then` is in `now`; undefined for a shared one. */
export function localIndexNow(then: WorkspaceList, index: number, now: WorkspaceList): number | undefined {
  const workspace = then[index];
  if (!workspace || workspace.shared) return undefined;
  const rank = then.filter((candidate) => !candidate.shared).indexOf(workspace);
  let seen = -1;
  const found = now.findIndex((candidate) => !candidate.shared && ++seen === rank);
  return found < 0 ? undefined : found;
}

/** The store's workspace commands for a question about the workspace now at `index`. */
export function localWorkspaceOps(store: TodoStore, index: number): LocalWorkspaceOperations {
  const then = store.getState().workspaces;
  const now = () => localIndexNow(then, index, store.getState().workspaces);
  return {
    addWorkspace: (name) => store.addWorkspace(name),
    renameWorkspace: (_, name, color) => {
      const at = now();
      if (at !== undefined) store.renameWorkspace(at, name, color);
    },
    deleteWorkspace: () => {
      const at = now();
      if (at !== undefined) store.deleteWorkspace(at);
    },
  };
}
