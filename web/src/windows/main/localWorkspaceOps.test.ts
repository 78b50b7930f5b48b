import { describe, expect, it } from "vitest";
import type { Workspace, WorkspaceList } from "../../store";
import { localIndexNow } from "./localWorkspaceOps";

const local = (name: string): Workspace => ({ name, todos: [] });
const shared = (id: string): Workspace => ({ name: id, todos: [], shared: { id, owner: "u", members: [] } });
const [home, work, later] = [local("Home"), local("Work"), local("Later")];
const [s1, s2] = [shared("s1"), shared("s2")];
const then: WorkspaceList = [home, s1, work, later];

describe("a local workspace's index when the question is answered", () => {
  it.each<[string, number, WorkspaceList, number | undefined]>([
    ["nothing changed", 2, then, 2],
    ["a shared one before it went", 2, [home, work, later], 1],
    ["shared ones arrived", 3, [home, s1, work, later, s2], 3],
    ["a shared one went and another arrived in front", 3, [s2, home, work, later], 3],
    ["it was edited (a new object at the same rank)", 2, [home, s1, { ...work, name: "Job" }, later], 2],
    ["the first one", 0, [s2, s1, home, work, later], 2],
    ["asked about a shared one", 1, then, undefined],
    ["an index past the end", 9, then, undefined],
  ])("%s", (_, index, now, expected) => expect(localIndexNow(then, index, now)).toBe(expected));
});
