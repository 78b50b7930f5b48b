// The dialogs of the three workspace commands, built apart from the view.

import type { Account } from "../../views/common";
import type { ModalConfig } from "../../views/dialogs";
import type { Workspace } from "../../store";

export interface WorkspaceEngine {
  /** Renames and recolours a shared workspace for everyone (null removes the colour). */
  update(id: string, name: string, color: string | null): Promise<unknown>;
  leave(id: string): Promise<unknown>;
  remove(id: string): Promise<unknown>;
}

export interface WorkspaceCommandContext {
  readonly account: Account | null;
  /** User id → display name, from the sync directory. */
  readonly names: ReadonlyMap<string, string>;
  readonly engine: WorkspaceEngine | null;
  readonly notifySyncError: (title: string, error: unknown) => void;
}

export interface LocalWorkspaceOperations {
  addWorkspace(name: string): void;
  renameWorkspace(index: number, name: string, color: string | null): void;
  deleteWorkspace(index: number): void;
}

/** Nobody signed in counts as not the owner. */
const ownsShared = (workspace: Workspace, account: Account | null) =>
  workspace.shared === undefined || (account !== null && workspace.shared.owner === account.id);

export function newWorkspaceDialog(store: LocalWorkspaceOperations, afterCreate: () => void): ModalConfig {
  return {
    title: "New workspace",
    subtitle: "Choose a name for your new workspace.",
    iconType: "default",
    confirmLabel: "Create",
    onConfirm: (name) => {
      if (name === "") return;
      store.addWorkspace(name);
      setTimeout(afterCreate, 0);
    },
  };
}

export function editWorkspaceDialog(
  workspace: Workspace,
  index: number,
  store: LocalWorkspaceOperations,
  context: WorkspaceCommandContext,
): ModalConfig {
  const shared = workspace.shared;
  if (shared && !ownsShared(workspace, context.account)) {
    const owner = context.names.get(shared.owner) ?? "the owner";
    return {
      title: `Only ${owner} can edit “${workspace.name}”`,
      subtitle: "It's shared with you, so its name and color are up to its owner.",
      iconType: "info",
      isNotification: true,
    };
  }
  return {
    title: "Edit workspace",
    subtitle: "Update the name and color for this workspace.",
    iconType: "rename",
    confirmLabel: "Save",
    defaultValue: workspace.name,
    showColorPicker: true,
    defaultColor: workspace.color ?? null,
    onConfirm: (name, color) => {
      if (name === "") return;
      if (shared && context.engine) {
        context.engine
          .update(shared.id, name, color)
          .catch((error: unknown) => context.notifySyncError("Couldn't rename the workspace", error));
      } else if (!shared) {
        store.renameWorkspace(index, name, color);
      }
    },
  };
}

export function deleteWorkspaceDialog(
  workspace: Workspace,
  index: number,
  workspaceCount: number,
  store: LocalWorkspaceOperations,
  context: WorkspaceCommandContext,
): ModalConfig {
  if (workspaceCount <= 1)
    return {
      title: "Cannot delete workspace",
      subtitle: "You cannot delete the last remaining workspace.",
      iconType: "info",
      isNotification: true,
    };
  const shared = workspace.shared;
  if (shared && !ownsShared(workspace, context.account))
    return {
      title: `Leave "${workspace.name}"?`,
      subtitle: "It's removed from your tasklark. The others keep it, and its owner can add you again.",
      iconType: "delete",
      isConfirmation: true,
      confirmLabel: "Leave",
      onConfirm: () => {
        context.engine
          ?.leave(shared.id)
          .catch((error: unknown) => context.notifySyncError("Couldn't leave the workspace", error));
      },
    };
  return {
    title: `Delete "${workspace.name}"?`,
    subtitle: shared
      ? `This permanently removes the workspace and all its todos for everyone it's shared with (${shared.members.length} people).`
      : "This will permanently remove the workspace and all its todos.",
    iconType: "delete",
    isConfirmation: true,
    onConfirm: () => {
      if (shared) {
        context.engine
          ?.remove(shared.id)
          .catch((error: unknown) => context.notifySyncError("Couldn't delete the workspace", error));
      } else {
        store.deleteWorkspace(index);
      }
    },
  };
}
