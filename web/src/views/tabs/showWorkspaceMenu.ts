import { popupMenu, type MenuAnchor } from "../../shell";
import type { WorkspaceMenuEntry } from "./workspaceMenuItems";

/** A menu the shell cannot build or show simply does not appear. */
export function showWorkspaceMenu(entries: readonly WorkspaceMenuEntry[], at?: MenuAnchor): void {
  popupMenu(entries, at).catch(() => false);
}
