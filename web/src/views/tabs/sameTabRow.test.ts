import { describe, expect, it } from "vitest";
import type { Workspace, WorkspaceList } from "../../store";
import { sameTabRow } from "./WorkspaceTabBar";

const todo = (id: number, text: string) => ({ id, text, done: false, subtodos: [] });
const home: Workspace = { name: "Home", todos: [todo(1, "milk")] };
const work: Workspace = { name: "Work", color: "#818cf8", todos: [todo(2, "report")] };
const shared: Workspace = {
  ...work,
  shared: { id: "w1", owner: "ann", members: [] },
} as unknown as Workspace;

describe("the tab row is drawn again", () => {
  it.each<[string, WorkspaceList, WorkspaceList, boolean]>([
    ["not for an edit in a to-do", [home, work], [home, { ...work, todos: [todo(2, "reports")] }], true],
    ["for a new name", [home, work], [home, { ...work, name: "Job" }], false],
    ["for a new colour", [home, work], [home, { ...work, color: "#f87171" }], false],
    ["for a field added", [home, work], [home, { ...work, pinned: false }], false],
    ["for a workspace added", [home], [home, work], false],
    // The places of the people in a shared workspace name its to-dos.
    [
      "for an edit in a shared workspace",
      [home, shared],
      [home, { ...shared, todos: [todo(2, "x")] }],
      false,
    ],
  ])("%s", (_name, before, after, same) => {
    expect(sameTabRow(before, after)).toBe(same);
  });
});
