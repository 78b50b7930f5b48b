import { describe, expect, it } from "vitest";
import type { Todo, Workspace } from "../../store";
import {
  presenceByTodo,
  presenceByWorkspace,
  reportedLocation,
  sharedIdsKey,
  sharedTodoIds,
} from "./sharingValues";

const todo = (id: number, subtodos: Todo[] = []): Todo => ({ id, text: `t${id}`, done: false, subtodos });
const local: Workspace = { name: "Home", todos: [todo(1, [todo(2)])] };
const team: Workspace = {
  name: "Team",
  todos: [todo(10, [todo(11, [todo(12)])]), todo(13)],
  shared: { id: "s-team", owner: "u-me", members: ["u-me", "u-ann"] },
};
const club: Workspace = {
  name: "Club",
  todos: [todo(20)],
  shared: { id: "s-club", owner: "u-bo", members: [] },
};
const workspaces = [local, team, club];

describe("the location reported to the hub", () => {
  it.each<[string, number, boolean, boolean, number | null, unknown]>([
    ["a shared workspace open, nothing focused", 1, false, false, null, { workspace: "s-team", todo: null }],
    ["a nested to-do of it focused", 1, false, false, 12, { workspace: "s-team", todo: 12 }],
    ["a local workspace open", 0, false, false, 1, null],
    ["collapsed", 1, false, true, 12, null],
    ["Show all, nothing focused", 0, true, false, null, null],
    ["Show all, a shared to-do focused", 0, true, false, 20, { workspace: "s-club", todo: 20 }],
    ["Show all, a local to-do focused", 1, true, false, 2, null],
    ["a focused id not in view", 1, false, false, 20, null],
    ["an index past the end", 7, false, false, null, null],
  ])("%s", (_, index, all, collapsed, focused, expected) => {
    const place = { workspaces, currentWorkspaceIndex: index, isShowingAllTodos: all };
    expect(reportedLocation(place, collapsed, focused)).toEqual(expected);
  });
});

describe("presence", () => {
  // "constructor" is no one's name: the directory is a plain record.
  const names = { "u-ann": "Ann Lee" };
  const byWorkspace = presenceByWorkspace(
    {
      "s-team": [
        { user: "u-ann", todo: 12 },
        { user: "u-x", todo: null },
        { user: "u-cy", todo: 12 },
        { user: "constructor", todo: null },
      ],
      "s-club": [{ user: "u-ann", todo: 20 }],
    },
    names,
  );

  it("names people from the directory, and Someone where it has no name", () => {
    expect(byWorkspace.get("s-team")).toEqual([
      { id: "u-ann", name: "Ann Lee", todo: 12 },
      { id: "u-x", name: "Someone", todo: null },
      { id: "u-cy", name: "Someone", todo: 12 },
      { id: "constructor", name: "Someone", todo: null },
    ]);
  });

  it("by to-do: only people at a to-do of the workspaces given, in their order", () => {
    const byTodo = presenceByTodo(["s-team"], byWorkspace);
    expect([...byTodo.keys()]).toEqual([12]);
    expect(byTodo.get(12)?.map((person) => person.id)).toEqual(["u-ann", "u-cy"]);
  });

  it("the shared workspaces' ids and to-do ids at every depth", () => {
    expect(sharedIdsKey(workspaces)).toBe("s-team\ns-club");
    expect(sharedTodoIds(workspaces)).toEqual([10, 11, 12, 13, 20]);
    expect(sharedTodoIds([local])).toEqual([]);
  });
});
