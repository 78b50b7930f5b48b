import type { Workspace } from "../../store";

export type WorkspaceMenuEntry =
  | { readonly kind: "item"; readonly text: string; readonly action: () => void }
  | { readonly kind: "separator" };

export interface WorkspaceMenuActions {
  readonly edit: () => void;
  readonly share: () => void;
  readonly remove: () => void;
  /** Finished by the caller: "Unpin" on a tab, "Pin" in the popover. */
  readonly pin: WorkspaceMenuEntry;
}

/** Not shared, or shared and owned by the signed-in user; nobody signed in owns no shared workspace. */
export function isOwnWorkspace(workspace: Workspace, me: string | null): boolean {
  return !workspace.shared || (me !== null && workspace.shared.owner === me);
}

/** The entries of a workspace's context menu. */
export function workspaceMenuItems(
  workspace: Workspace,
  me: string | null,
  actions: WorkspaceMenuActions,
): WorkspaceMenuEntry[] {
  const own = isOwnWorkspace(workspace, me);
  const removeText = !workspace.shared ? "Delete" : own ? "Delete for everyone" : "Leave";
  return [
    ...(own ? [{ kind: "item", text: "Edit", action: actions.edit } as const] : []),
    { kind: "item", text: workspace.shared ? "Sharing…" : "Share…", action: actions.share },
    actions.pin,
    { kind: "separator" },
    { kind: "item", text: removeText, action: actions.remove },
  ];
}
