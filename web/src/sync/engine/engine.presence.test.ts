// Presence from the hub: snapshots by `seq`, the user never among the people shown, and stale hubs.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeServer } from "./testing/fakeServer";
import { ANN, BO, CY, SHARED_ID, online, seedShared, type Rig } from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const OTHER_ID = "22222222-2222-4222-8222-222222222222";
const at = (user: string, todo: number | null, workspace = SHARED_ID) => ({ user, workspace, todo });

async function withTwo(): Promise<Rig> {
  const server = new FakeServer();
  seedShared(server);
  seedShared(server, [], OTHER_ID);
  return online(server);
}

describe("presence snapshots", () => {
  it.each([
    ["a lower seq keeps the newer part", 9, {}],
    ["an equal seq replaces", 10, { [SHARED_ID]: [{ user: CY.id, todo: 1 }] }],
    ["a higher seq replaces", 11, { [SHARED_ID]: [{ user: CY.id, todo: 1 }] }],
  ])("%s", async (_name, seq, want) => {
    const r = await withTwo();
    r.hub().emit("presence", SHARED_ID, { seq: 10, people: [at(BO.id, 2)] });
    expect(r.presences.at(-1)).toEqual({ [SHARED_ID]: [{ user: BO.id, todo: 2 }] });
    r.hub().emit("presence", SHARED_ID, { seq, people: [at(CY.id, 1)] });
    expect(r.presences.at(-1)).toEqual(seq < 10 ? { [SHARED_ID]: [{ user: BO.id, todo: 2 }] } : want);
  });

  it("never shows the signed-in user; a workspace with only them is left out", async () => {
    const r = await withTwo();
    r.hub().emit("presence", SHARED_ID, {
      seq: 3,
      people: [at(ANN.id, 1), at(BO.id, null), at(ANN.id, null, OTHER_ID)],
    });
    expect(r.presences.at(-1)).toEqual({ [SHARED_ID]: [{ user: BO.id, todo: null }] });
  });

  it("the answer of Presence replaces every recorded workspace, also those it leaves empty", async () => {
    const r = await withTwo();
    r.hub().emit("presence", OTHER_ID, { seq: 3, people: [at(CY.id, null, OTHER_ID)] });
    r.hub().answers.set("Presence", () => Promise.resolve({ seq: 4, people: [at(BO.id, 7)] }));
    r.hub().loseConnection();
    expect(r.presences.at(-1)).toEqual({});
    r.hub().restoreConnection();
    await vi.advanceTimersByTimeAsync(0);
    expect(r.presences.at(-1)).toEqual({ [SHARED_ID]: [{ user: BO.id, todo: 7 }] });
  });

  it("ignores what an old hub and malformed entries say", async () => {
    const r = await withTwo();
    const old = r.hub();
    r.engine.setAccount(ANN);
    old.emit("presence", SHARED_ID, { seq: 50, people: [at(BO.id, 1)] });
    r.hub().emit("presence", SHARED_ID, {
      seq: 2,
      people: [at(CY.id, 1), { user: 5, workspace: SHARED_ID }, at(BO.id, -1)],
    });
    r.hub().emit("presence", SHARED_ID, "not a snapshot");
    expect(r.presences.at(-1)).toEqual({ [SHARED_ID]: [{ user: CY.id, todo: 1 }] });
  });

  it("a dropped workspace's people go with it", async () => {
    const r = await withTwo();
    r.hub().emit("presence", SHARED_ID, { seq: 3, people: [at(BO.id, 1)] });
    r.server.workspaces.delete(SHARED_ID);
    await r.engine.refresh();
    expect(r.presences.at(-1)).toEqual({});
  });
});
