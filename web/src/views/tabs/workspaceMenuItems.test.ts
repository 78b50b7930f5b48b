import { describe, expect, it, vi } from "vitest";
import type { Workspace } from "../../store";
import { workspaceMenuItems } from "./workspaceMenuItems";
import type { WorkspaceMenuEntry } from "./workspaceMenuItems";

const local: Workspace = { name: "Home", todos: [] };
const sharedBy = (owner: string): Workspace => ({
  name: "Team",
  todos: [],
  shared: { id: "9b2f", owner, members: ["me", "ann"] },
});

const texts = (entries: WorkspaceMenuEntry[]) =>
  entries.map((entry) => (entry.kind === "separator" ? "—" : entry.text));

describe("workspaceMenuItems", () => {
  it.each([
    ["not shared, tab", local, "me", "Unpin", ["Edit", "Share…", "Unpin", "—", "Delete"]],
    ["not shared, popover", local, "me", "Pin", ["Edit", "Share…", "Pin", "—", "Delete"]],
    ["not shared, signed out", local, null, "Unpin", ["Edit", "Share…", "Unpin", "—", "Delete"]],
    [
      "shared and owned",
      sharedBy("me"),
      "me",
      "Unpin",
      ["Edit", "Sharing…", "Unpin", "—", "Delete for everyone"],
    ],
    [
      "shared and owned, popover",
      sharedBy("me"),
      "me",
      "Pin",
      ["Edit", "Sharing…", "Pin", "—", "Delete for everyone"],
    ],
    ["shared, someone else's", sharedBy("ann"), "me", "Unpin", ["Sharing…", "Unpin", "—", "Leave"]],
    ["shared, someone else's, popover", sharedBy("ann"), "me", "Pin", ["Sharing…", "Pin", "—", "Leave"]],
    ["shared, signed out", sharedBy("me"), null, "Pin", ["Sharing…", "Pin", "—", "Leave"]],
  ] as const)("%s", (_, workspace, me, pinText, expected) => {
    const pin = { kind: "item", text: pinText, action: () => {} } as const;
    const entries = workspaceMenuItems(workspace, me, {
      edit: () => {},
      share: () => {},
      remove: () => {},
      pin,
    });
    expect(texts(entries)).toEqual(expected);
  });

  it("runs the caller's command behind each entry", () => {
    const edit = vi.fn();
    const share = vi.fn();
    const remove = vi.fn();
    const pinAction = vi.fn();
    const entries = workspaceMenuItems(sharedBy("me"), "me", {
      edit,
      share,
      remove,
      pin: { kind: "item", text: "Unpin", action: pinAction },
    });
    const byText = new Map(
      entries.flatMap((entry) => (entry.kind === "item" ? [[entry.text, entry.action] as const] : [])),
    );
    for (const [text, spy] of [
      ["Edit", edit],
      ["Sharing…", share],
      ["Unpin", pinAction],
      ["Delete for everyone", remove],
    ] as const) {
      byText.get(text)?.();
      expect(spy, text).toHaveBeenCalledOnce();
    }
  });
});
