import { popupMenu } from "../../shell";
import type { WorkspaceMenuEntry } from "./workspaceMenuItems";

/** A menu the shell cannot build or show simply does not appear. */
export function showWorkspaceMenu(entries: readonly WorkspaceMenuEntry[]): void {
  popupMenu(entries).catch(() => false);
}
