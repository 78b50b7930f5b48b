// What the share dialog shows, apart from how it is drawn.

import type { Workspace } from "../../store/types";
import { directoryName } from "../../sync/engine/engineTypes";
import type { Directory } from "../../sync/useSyncTypes";
import type { SyncStatus } from "../common/syncState";

/** First letters of the first two words, upper-cased; "" for a name with no word. */
export function twoInitials(name: string): string {
  return name
    .trim()
    .split(/\s+/u)
    .filter((word) => word !== "")
    .slice(0, 2)
    .map((word) => (Array.from(word)[0] ?? "").toUpperCase())
    .join("");
}

export function personName(id: string, directory: Directory): string {
  return (
    directoryName(directory.names, id) ??
    directory.members.find((member) => member.id === id)?.name ??
    "Unknown"
  );
}

/** The owner changes who is in it; everybody else only sees it. */
export function isOwnerView(workspace: Workspace, me: string): boolean {
  return !workspace.shared || workspace.shared.owner === me;
}

export function initialPicks(workspace: Workspace, me: string): string[] {
  return (workspace.shared?.members ?? []).filter((id) => id !== me);
}

/** A re-ticked id goes to the end. */
export function togglePick(picked: readonly string[], id: string): string[] {
  return picked.includes(id) ? picked.filter((other) => other !== id) : [...picked, id];
}

/** The people the owner can pick: matching the search, current members first, then by name. */
export function ownerList(
  workspace: Workspace,
  me: string,
  directory: Directory,
  search: string,
  locale?: string,
): { id: string; name: string }[] {
  const needle = search.trim().toLowerCase();
  const members = workspace.shared?.members ?? [];
  const rank = (id: string) => (members.includes(id) ? 0 : 1);
  return directory.members
    .filter((person) => person.id !== me && (needle === "" || person.name.toLowerCase().includes(needle)))
    .sort((a, b) => rank(a.id) - rank(b.id) || a.name.localeCompare(b.name, locale));
}

/** Saving would change nothing: every member but the user is picked, and nobody else. */
export function isUnchanged(workspace: Workspace, me: string, picked: readonly string[]): boolean {
  const members = workspace.shared?.members;
  if (!members) return false;
  return picked.length === members.length - 1 && members.every((id) => id === me || picked.includes(id));
}

/**
 * The one line of an empty people list. The server lists the people to pick without the user, but
 * names the user among everybody: a directory that knows the user came from the server, and a user
 * alone in it has been searched for nobody, not kept waiting.
 */
export function emptyListText(directory: Directory, status: SyncStatus, me: string): string {
  if (directory.members.length > 0) return "Nobody found";
  if (status === "denied") return "Your account isn't in the group that can share workspaces.";
  if (status === "offline") return "Can't reach the tasklark server.";
  if (directoryName(directory.names, me) !== undefined) return "Nobody found";
  return "Loading people…";
}

export interface ShareTexts {
  readonly title: string;
  readonly subtitle: string;
  readonly left: { readonly label: string; readonly title: string; readonly action: "stop" | "leave" } | null;
  readonly close: string;
  /** Null in the member view, which has no primary button. */
  readonly primary: string | null;
}

export function shareTexts(workspace: Workspace, me: string, directory: Directory): ShareTexts {
  const shared = workspace.shared;
  if (!shared)
    return {
      title: `Share “${workspace.name}”`,
      subtitle: "Pick who can see and edit this workspace. Everyone gets it in their tasklark.",
      left: null,
      close: "Cancel",
      primary: "Share",
    };
  if (isOwnerView(workspace, me))
    return {
      title: `“${workspace.name}”`,
      subtitle: "Everyone here can see and edit the todos. Only you can rename it or change who's in it.",
      left: {
        label: "Stop sharing",
        title: "Keep it as a local workspace; it's removed for everyone else",
        action: "stop",
      },
      close: "Cancel",
      primary: "Save",
    };
  return {
    title: `“${workspace.name}”`,
    subtitle: `Shared by ${personName(shared.owner, directory)}. Everyone here can see and edit the todos.`,
    left: { label: "Leave", title: "Remove it from your tasklark", action: "leave" },
    close: "Close",
    primary: null,
  };
}
