import { describe, expect, it, vi } from "vitest";
import type { Workspace } from "../../store";
import type { ModalConfig } from "../../views/dialogs";
import {
  deleteWorkspaceDialog,
  editWorkspaceDialog,
  newWorkspaceDialog,
  type WorkspaceCommandContext,
} from "./workspaceDialogs";

const me = { id: "u-me", name: "Me", username: "me@example.com" };
const local: Workspace = { name: "Home", todos: [], color: "#f87171" };
const sharedBy = (owner: string, members = ["u-me", "u-ann", "u-bob"]): Workspace => ({
  name: "Team",
  todos: [],
  shared: { id: "ws-1", owner, members },
});

function setup(account = me as typeof me | null) {
  const store = { addWorkspace: vi.fn(), renameWorkspace: vi.fn(), deleteWorkspace: vi.fn() };
  const engine = {
    update: vi.fn(() => Promise.resolve()),
    leave: vi.fn(() => Promise.reject(new Error("offline"))),
    remove: vi.fn(() => Promise.resolve()),
  };
  const notifySyncError = vi.fn();
  const context: WorkspaceCommandContext = {
    account,
    names: new Map([["u-ann", "Ann Lee"]]),
    engine,
    notifySyncError,
  };
  return { store, engine, notifySyncError, context };
}

const texts = (config: ModalConfig) => ({
  title: config.title,
  subtitle: config.subtitle,
  iconType: config.iconType,
  form: config.isNotification ? "notice" : config.isConfirmation ? "confirmation" : "prompt",
  confirmLabel: config.confirmLabel,
});

describe("workspace dialog texts", () => {
  const { store, context } = setup();
  const signedOut = setup(null).context;
  it.each([
    [
      "new",
      newWorkspaceDialog(store, () => {}),
      ["New workspace", "Choose a name for your new workspace.", "default", "prompt", "Create"],
    ],
    [
      "edit a local workspace",
      editWorkspaceDialog(local, 0, store, context),
      ["Edit workspace", "Update the name and color for this workspace.", "rename", "prompt", "Save"],
    ],
    [
      "edit a workspace shared with me",
      editWorkspaceDialog(sharedBy("u-ann"), 1, store, context),
      [
        "Only Ann Lee can edit “Team”",
        "It's shared with you, so its name and color are up to its owner.",
        "info",
        "notice",
        undefined,
      ],
    ],
    [
      "edit a shared workspace of someone not in the directory",
      editWorkspaceDialog(sharedBy("u-zed"), 1, store, context),
      [
        "Only the owner can edit “Team”",
        "It's shared with you, so its name and color are up to its owner.",
        "info",
        "notice",
        undefined,
      ],
    ],
    [
      "edit my own shared workspace while signed out",
      editWorkspaceDialog(sharedBy("u-me"), 1, store, signedOut),
      [
        "Only the owner can edit “Team”",
        "It's shared with you, so its name and color are up to its owner.",
        "info",
        "notice",
        undefined,
      ],
    ],
    [
      "delete the last workspace",
      deleteWorkspaceDialog(sharedBy("u-me"), 0, 1, store, context),
      [
        "Cannot delete workspace",
        "You cannot delete the last remaining workspace.",
        "info",
        "notice",
        undefined,
      ],
    ],
    [
      "delete a local workspace",
      deleteWorkspaceDialog(local, 0, 2, store, context),
      [
        'Delete "Home"?',
        "This will permanently remove the workspace and all its todos.",
        "delete",
        "confirmation",
        undefined,
      ],
    ],
    [
      "delete my shared workspace",
      deleteWorkspaceDialog(sharedBy("u-me"), 1, 2, store, context),
      [
        'Delete "Team"?',
        "This permanently removes the workspace and all its todos for everyone it's shared with (3 people).",
        "delete",
        "confirmation",
        undefined,
      ],
    ],
    [
      "leave a workspace shared with me",
      deleteWorkspaceDialog(sharedBy("u-ann"), 1, 2, store, context),
      [
        'Leave "Team"?',
        "It's removed from your tasklark. The others keep it, and its owner can add you again.",
        "delete",
        "confirmation",
        "Leave",
      ],
    ],
  ])("%s", (_, config, [title, subtitle, iconType, form, confirmLabel]) => {
    expect(texts(config)).toEqual({ title, subtitle, iconType, form, confirmLabel });
  });
});

describe("confirming", () => {
  it("creates a named workspace, then runs the follow-up on the next turn", async () => {
    const { store } = setup();
    const after = vi.fn();
    const config = newWorkspaceDialog(store, after);
    config.onConfirm?.("", null);
    expect(store.addWorkspace).not.toHaveBeenCalled();
    config.onConfirm?.("Garden", null);
    expect(store.addWorkspace).toHaveBeenCalledWith("Garden");
    expect(after).not.toHaveBeenCalled();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(after).toHaveBeenCalledOnce();
  });

  it("renames locally with the colour, or null to remove it", () => {
    const { store, context, engine } = setup();
    editWorkspaceDialog(local, 2, store, context).onConfirm?.("House", null);
    expect(store.renameWorkspace).toHaveBeenCalledWith(2, "House", null);
    expect(engine.update).not.toHaveBeenCalled();
  });

  it("renames a shared workspace through the engine only", () => {
    const { store, context, engine } = setup();
    editWorkspaceDialog(sharedBy("u-me"), 1, store, context).onConfirm?.("Crew", "#818cf8");
    expect(engine.update).toHaveBeenCalledWith("ws-1", "Crew", "#818cf8");
    expect(store.renameWorkspace).not.toHaveBeenCalled();
  });

  it("reports a failed leave with its title and leaves the list alone", async () => {
    const { store, context, engine, notifySyncError } = setup();
    deleteWorkspaceDialog(sharedBy("u-ann"), 1, 2, store, context).onConfirm?.("", null);
    expect(engine.leave).toHaveBeenCalledWith("ws-1");
    await vi.waitFor(() =>
      expect(notifySyncError).toHaveBeenCalledWith("Couldn't leave the workspace", expect.any(Error)),
    );
    expect(store.deleteWorkspace).not.toHaveBeenCalled();
  });

  it("deletes a local workspace by index, a shared one through the engine", () => {
    const { store, context, engine } = setup();
    deleteWorkspaceDialog(local, 3, 4, store, context).onConfirm?.("", null);
    deleteWorkspaceDialog(sharedBy("u-me"), 1, 4, store, context).onConfirm?.("", null);
    expect(store.deleteWorkspace).toHaveBeenCalledWith(3);
    expect(engine.remove).toHaveBeenCalledWith("ws-1");
    expect(store.deleteWorkspace).toHaveBeenCalledTimes(1);
  });
});
