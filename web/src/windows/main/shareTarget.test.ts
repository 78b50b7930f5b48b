import { describe, expect, it } from "vitest";
import type { Workspace, WorkspaceList } from "../../store";
import { findShareTarget, followShareTarget, shareTargetOf } from "./shareTarget";
import type { ShareTarget } from "./shareTarget";

const home: Workspace = { name: "Home", todos: [] };
const work: Workspace = { name: "Work", todos: [] };
const team: Workspace = { name: "Team", todos: [], shared: { id: "s-team", owner: "u-1", members: [] } };
const arrived: Workspace = { name: "New", todos: [], shared: { id: "s-new", owner: "u-2", members: [] } };
const edited = (workspace: Workspace): Workspace => ({
  ...workspace,
  todos: [{ id: 1, text: "x", done: false, subtodos: [] }],
});

const previous: WorkspaceList = [home, team, work];

describe("the share dialog's workspace", () => {
  const homeEdited = edited(home);
  const homeRenamed = { ...home, name: "House" };
  const homeShared: Workspace = { ...home, shared: { id: "s-home", owner: "u-1", members: [] } };
  const teamRenamed = { ...team, name: "Crew" };
  it.each<[string, ShareTarget, WorkspaceList, Workspace | null]>([
    ["a shared workspace arrives before it", shareTargetOf(work), [arrived, home, team, work], work],
    ["the shared one before it goes", shareTargetOf(work), [home, work], work],
    ["its to-dos are edited", shareTargetOf(home), [homeEdited, team, work], homeEdited],
    [
      "it is edited while another arrives",
      shareTargetOf(home),
      [arrived, homeEdited, team, work],
      homeEdited,
    ],
    ["it is renamed", shareTargetOf(home), [homeRenamed, team, work], homeRenamed],
    ["it becomes shared", shareTargetOf(home), [homeShared, team, work], homeShared],
    ["it is deleted", shareTargetOf(home), [team, work], null],
    ["it is deleted and another edited", shareTargetOf(home), [team, edited(work)], null],
    ["a shared one moves", shareTargetOf(team), [team, home, work], team],
    ["a shared one changes", shareTargetOf(team), [home, teamRenamed, work], teamRenamed],
    ["a shared one goes", shareTargetOf(team), [home, work], null],
  ])("%s", (_, target, next, expected) => {
    const followed = followShareTarget(target, previous, next);
    expect(followed && findShareTarget(followed, next)).toBe(expected ?? null);
  });

  it("does not follow an empty to-do list that two new workspaces hold", () => {
    const none: readonly never[] = [];
    const a: Workspace = { name: "A", todos: none };
    const b: Workspace = { name: "B", todos: none };
    const renamedA = { ...a, name: "A2" };
    const arrivedEmpty = { ...arrived, todos: none };
    const followed = followShareTarget(shareTargetOf(a), [a, b], [arrivedEmpty, renamedA, b]);
    expect(followed && findShareTarget(followed, [arrivedEmpty, renamedA, b])).toBe(renamedA);
  });

  it("is never the next one in the list after its own went", () => {
    const followed = followShareTarget(shareTargetOf(team), previous, [home, work]);
    expect(followed).toBeNull();
  });
});
