// A shared workspace is stored once: the record's server copy points at the roots the list holds alike.
// Restarts over such records, over records written before they pointed anywhere, and over a list that
// was written after its record (the program stopped in between) lose nothing and send only what changed.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMemoryStorage } from "../../store/storage";
import { SHARED_SYNC_KEY, WORKSPACES_KEY } from "../../store/storageKeys";
import { makeStore, todo } from "../../store/testSupport";
import type { Todo } from "../../store/types";
import { FLUSH_DELAY_MS } from "./engineTypes";
import { FakeServer } from "./testing/fakeServer";
import { SHARED_ID, rig, seedShared, settle, sharedIndex, texts, typeText } from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const big = (count: number): Todo[] =>
  Array.from({ length: count }, (_, at) =>
    todo(at + 1, { text: `root ${at} `.padEnd(200, "x"), subtodos: [todo(1000 + at, { text: "child" })] }),
  );

/** A rig signed in over a workspace of `todos` shared with it, after one edit went and was answered. */
async function settled(todos: Todo[]) {
  const server = new FakeServer();
  seedShared(server, todos);
  const first = rig({ server });
  first.engine.start();
  await settle();
  typeText(first, 1, "sent once");
  await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
  await settle();
  expect(first.engine.unsynced()).toBe(0);
  first.engine.stop();
  return { server, first };
}

const sends = (server: FakeServer) =>
  server.requests.filter((q) => q.path.endsWith("/ops")).map((q) => q.body);

describe("a shared workspace's server copy", () => {
  it("is not stored a second time beside the list, and comes back whole after a restart", async () => {
    const { server, first } = await settled(big(40));
    const list = first.storage.getItem(WORKSPACES_KEY) ?? "";
    const records = first.storage.getItem(SHARED_SYNC_KEY) ?? "";
    expect(list.length).toBeGreaterThan(40 * 200);
    expect(records.length).toBeLessThan(2000);
    expect(records).not.toContain("root 3 ");

    const again = rig({ server, storage: first.storage, keepStoredList: true });
    again.engine.start();
    await settle();
    typeText(again, 2, "after the restart");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    await settle();
    // The record's copy is the server's: the one edit goes alone, nothing else is sent.
    expect(sends(server).at(-1)).toEqual({
      ops: [{ type: "put", id: 2, parentId: null, fields: { text: "after the restart" } }],
    });
    expect(texts(server.workspaces.get(SHARED_ID)?.todos).slice(0, 3)).toEqual([
      "sent once",
      "after the restart",
      texts(big(3))[2],
    ]);
  });

  it("written whole by an earlier version, loads as it stood with its queue", async () => {
    const server = new FakeServer();
    seedShared(server, [todo(1, { text: "t1" }), todo(2, { text: "t2" })]);
    const storage = createMemoryStorage([
      [
        WORKSPACES_KEY,
        JSON.stringify([
          { name: "Mine", todos: [] },
          {
            name: "Team",
            todos: [todo(1, { text: "edited offline" }), todo(2, { text: "t2" })],
            pinned: true,
            shared: { id: SHARED_ID, owner: "u-ann", members: ["u-ann", "u-bo", "u-cy"] },
          },
        ]),
      ],
      [
        SHARED_SYNC_KEY,
        JSON.stringify({
          [SHARED_ID]: {
            server: [todo(1, { text: "t1" }), todo(2, { text: "t2" })],
            version: server.workspaces.get(SHARED_ID)?.version,
            pending: [{ type: "put", id: 1, parentId: null, fields: { text: "edited offline" } }],
          },
        }),
      ],
      ["sharedSyncAccount", "u-ann"],
    ]);
    const r = rig({ server, storage, keepStoredList: true });
    expect(r.engine.unsynced()).toBe(1);
    r.engine.start();
    await settle();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(sends(server)).toEqual([
      { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "edited offline" } }] },
    ]);
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["edited offline", "t2"]);
    // Written again, the confirmed copy points at the list.
    expect(storage.getItem(SHARED_SYNC_KEY)).not.toContain("t2");
  });

  it("whose list was written after it, with an edit, sends that edit at the next start", async () => {
    const { server, first } = await settled([todo(1), todo(2), todo(3)]);
    // The list is written with an edit, and the program stops before the record follows.
    const alone = makeStore({ storage: first.storage });
    alone.store.switchWorkspace(sharedIndex(first));
    alone.store.updateTodoText(3, "typed at the end");

    const again = rig({ server, storage: first.storage, keepStoredList: true });
    again.engine.start();
    await settle();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    await settle();
    expect(again.logged.join("\n")).toContain("differ from the list; fetched again");
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["sent once", "t2", "typed at the end"]);
    expect(texts(again.shared()?.todos)).toEqual(["sent once", "t2", "typed at the end"]);
    expect(again.engine.unsynced()).toBe(0);
  });
});
