import { describe, expect, it } from "vitest";
import type { Workspace } from "../../store";
import type { Directory } from "../../sync/useSyncTypes";
import type { SyncStatus } from "../common/syncState";
import {
  emptyListText,
  initialPicks,
  isUnchanged,
  ownerList,
  personName,
  shareTexts,
  togglePick,
  twoInitials,
} from "./shareModel";

const directory: Directory = {
  members: [
    { id: "u-me", name: "Me Myself" },
    { id: "u-zoe", name: "Zoë Ward" },
    { id: "u-ann", name: "ann lee" },
    { id: "u-bob", name: "Bob Stone" },
    { id: "u-eve", name: "Éve Park" },
  ],
  names: { "u-own": "Olga Owner", "u-bob": "Robert Stone" },
};
const local: Workspace = { name: "Home", todos: [] };
const owned: Workspace = {
  name: "Team",
  todos: [],
  shared: { id: "s1", owner: "u-me", members: ["u-me", "u-zoe"] },
};
const joined: Workspace = {
  name: "Club",
  todos: [],
  shared: { id: "s2", owner: "u-own", members: ["u-own", "u-me", "u-gone"] },
};

describe("twoInitials", () => {
  it.each([
    ["  ada   byron  lovelace ", "AB"],
    ["zoë", "Z"],
    ["", ""],
    ["   ", ""],
    ["😀 smile", "😀S"],
  ])("%j → %j", (name, initials) => expect(twoInitials(name)).toBe(initials));
});

describe("names of people", () => {
  it.each([
    ["u-bob", "Robert Stone"], // the directory's names win over its members
    ["u-zoe", "Zoë Ward"],
    ["u-nobody", "Unknown"],
  ])("%s is %j", (id, name) => expect(personName(id, directory)).toBe(name));
});

describe("the owner's people list", () => {
  const names = (workspace: Workspace, search: string) =>
    ownerList(workspace, "u-me", directory, search, "en").map((person) => person.name);

  it("leaves the user out and sorts by name in the locale's order", () => {
    expect(names(local, "")).toEqual(["ann lee", "Bob Stone", "Éve Park", "Zoë Ward"]);
  });
  it("puts the current members first, ticked or not", () => {
    expect(names(owned, "")).toEqual(["Zoë Ward", "ann lee", "Bob Stone", "Éve Park"]);
  });
  it.each([
    ["  AN ", ["ann lee"]],
    ["o", ["Bob Stone", "Zoë Ward"]],
    ["me", []],
    ["nobody", []],
  ])("search %j keeps %j", (search, expected) => expect(names(local, search)).toEqual(expected));
});

describe("picks", () => {
  it("start as the members without the user", () => {
    expect(initialPicks(joined, "u-me")).toEqual(["u-own", "u-gone"]);
    expect(initialPicks(local, "u-me")).toEqual([]);
  });
  it("a re-ticked id goes to the end", () => {
    expect(togglePick(togglePick(["a", "b"], "a"), "a")).toEqual(["b", "a"]);
  });
  it.each<[string, Workspace, string[], boolean]>([
    ["the members as they are", owned, ["u-zoe"], true],
    ["one more", owned, ["u-zoe", "u-ann"], false],
    ["one fewer (an empty list may be saved)", owned, [], false],
    ["another person in place of a member", owned, ["u-ann"], false],
    ["a workspace not yet shared", local, [], false],
  ])("%s: unchanged is %s", (_, workspace, picked, unchanged) =>
    expect(isUnchanged(workspace, "u-me", picked)).toBe(unchanged),
  );
});

describe("the empty list's line", () => {
  const empty: Directory = { members: [], names: {} };
  const alone: Directory = { members: [], names: { "u-me": "Me Myself" } };
  it.each<[Directory, SyncStatus, string]>([
    [directory, "offline", "Nobody found"],
    [empty, "denied", "Your account isn't in the group that can share workspaces."],
    [empty, "offline", "Can't reach the tasklark server."],
    [empty, "online", "Loading people…"],
    [empty, "connecting", "Loading people…"],
    [empty, "signedOut", "Loading people…"],
    // The server's answer lists nobody else, and names the user: it came, and the user is alone.
    [alone, "online", "Nobody found"],
    [alone, "connecting", "Nobody found"],
    [alone, "offline", "Can't reach the tasklark server."],
    [alone, "denied", "Your account isn't in the group that can share workspaces."],
  ])("%#: %s → %j", (dir, status, text) => expect(emptyListText(dir, status, "u-me")).toBe(text));
});

describe("the dialog's texts", () => {
  it.each<[string, Workspace, Partial<ReturnType<typeof shareTexts>>]>([
    ["not shared", local, { title: "Share “Home”", close: "Cancel", primary: "Share", left: null }],
    ["owner", owned, { title: "“Team”", close: "Cancel", primary: "Save" }],
    [
      "member",
      joined,
      {
        title: "“Club”",
        subtitle: "Shared by Olga Owner. Everyone here can see and edit the todos.",
        close: "Close",
        primary: null,
        left: { label: "Leave", title: "Remove it from your tasklark", action: "leave" },
      },
    ],
  ])("%s", (_, workspace, expected) =>
    expect(shareTexts(workspace, "u-me", directory)).toMatchObject(expected),
  );

  it("names an owner the directory does not know as Unknown", () => {
    const stranger = { ...joined, shared: { id: "s3", owner: "u-x", members: ["u-x", "u-me"] } };
    expect(shareTexts(stranger, "u-me", directory).subtitle).toBe(
      "Shared by Unknown. Everyone here can see and edit the todos.",
    );
  });
});
