// The notices and the question of signing in and out and of shared workspaces, built apart from the view.

import { describeSyncError } from "../../sync/describeSyncError";
import type { ModalConfig } from "../../views/dialogs";

export function syncErrorNotice(title: string, error: unknown): ModalConfig {
  return { title, subtitle: describeSyncError(error), iconType: "info", isNotification: true };
}

/** The sign-out question; it warns about the changes that would be lost with it. */
export function signOutQuestion(unsynced: number, onConfirm: () => void): ModalConfig {
  const base =
    "Shared workspaces are removed from this tasklark. They stay on the server, and come back when you sign in again.";
  const loss =
    unsynced === 0
      ? ""
      : unsynced === 1
        ? " 1 change hasn't synced yet and will be lost."
        : ` ${unsynced} changes haven't synced yet and will be lost.`;
  return {
    title: "Sign out?",
    subtitle: base + loss,
    iconType: "info",
    isConfirmation: true,
    confirmLabel: "Sign out",
    onConfirm,
  };
}

/**
 * The share dialog is drawn only with an account: when the sign-in lapses while it is open, it goes,
 * and this says why. It comes back by itself once the user has signed in again.
 */
export function shareClosedNotice(name: string): ModalConfig {
  return {
    title: "Sign-in expired",
    subtitle: `Sharing “${name}” was closed. Sign in again from the ⋯ menu to go on.`,
    iconType: "info",
    isNotification: true,
  };
}

/** A shared workspace that the server no longer gives the user. */
export function removedNotice(name: string, ownerName: string | undefined): ModalConfig {
  return {
    title: `“${name}” is no longer shared with you`,
    subtitle: `${ownerName ?? "Its owner"} deleted it or removed you from it.`,
    iconType: "info",
    isNotification: true,
  };
}

/** A shared workspace whose id the server gave another owner's workspace: the copy here was kept. */
export function replacedNotice(name: string): ModalConfig {
  return {
    title: `“${name}” is no longer shared`,
    subtitle:
      "The server now holds someone else's workspace under its name, so your copy stays here as a workspace of your own, with the changes that hadn't synced yet.",
    iconType: "info",
    isNotification: true,
  };
}

/** Changes of a shared workspace that the server refused: they were taken back; the first reason says why. */
export function refusedNotice(name: string, reasons: readonly string[]): ModalConfig {
  const one = reasons.length === 1;
  return {
    title: one
      ? `A change to “${name}” couldn't be saved`
      : `${reasons.length} changes to “${name}” couldn't be saved`,
    subtitle: `The tasklark server refused ${one ? "it, so it was" : "them, so they were"} taken back: ${reasons[0] ?? ""}`,
    iconType: "info",
    isNotification: true,
  };
}
