// A snapshot that reaches a list the user has edited since the engine last looked: the edit is replayed
// on top, and every to-do neither side touched stays the list's own object.
import { describe, expect, it } from "vitest";
import { todo } from "../../store/testSupport";
import type { Todo, Workspace } from "../../store/types";
import type { WorkspaceSnapshot } from "../serverRecords";
import { SHARED_ID } from "./testing/harness";
import { snapshotIntoList } from "./listChanges";

const snapshot = (todos: Todo[]): WorkspaceSnapshot => ({
  id: SHARED_ID,
  name: "Team",
  owner: "u-ann",
  members: ["u-ann", "u-bo"],
  version: 2,
  todos,
});

describe("snapshotIntoList", () => {
  it("replays the user's newer edit and keeps the objects of untouched to-dos", () => {
    const previous = [todo(1), todo(2), todo(3, { subtodos: [todo(31)] })];
    // The user typed into 1 since; the server's copy has another member's change to 2.
    const typed = [todo(1, { text: "mine" }), previous[1] as Todo, previous[2] as Todo];
    const list: Workspace[] = [
      { name: "Team", todos: typed, shared: { id: SHARED_ID, owner: "u-ann", members: [] } },
    ];
    const next = [todo(1), todo(2, { text: "Bo's" }), todo(3, { subtodos: [todo(31)] })];
    const [workspace] = snapshotIntoList(snapshot(next), next, previous)(list);
    const todos = workspace?.todos ?? [];
    expect(todos.map((one) => one.text)).toEqual(["mine", "Bo's", "t3"]);
    expect(todos[0]).toBe(typed[0]);
    expect(todos[2]).toBe(typed[2]);
  });
});
