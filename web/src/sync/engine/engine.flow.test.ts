// The engine's main paths under fake timers: a workspace arriving, batching, rebasing over a batch in
// flight, the queue surviving a restart, and undo keeping another member's change.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeStore, todo } from "../../store/testSupport";
import { FLUSH_DELAY_MS } from "./engineTypes";
import { keepBases } from "./keptBases";
import { SameRoots } from "./sameRoots";
import { FakeServer } from "./testing/fakeServer";
import { ANN, BO, SHARED_ID, rig, seedShared, settle, sharedIndex, texts, typeText } from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("a shared workspace", () => {
  it("arrives at the end of the list, pinned, and in every undo entry", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.store.addTodo();
    r.engine.start();
    await settle();
    const list = r.store.workspaces();
    expect(list.map((w) => w.name)).toEqual(["Mine", "Team"]);
    expect(r.shared()).toMatchObject({ pinned: true, shared: { id: SHARED_ID, owner: ANN.id } });
    expect(r.status()).toBe("online");
    expect(r.statuses.slice(0, 2)).toEqual(["connecting", "online"]);
    r.store.undo();
    expect(r.shared()?.todos).toHaveLength(2);
  });
});

describe("sending", () => {
  it("sends two seconds of typing as one batch, 400 ms after the last key, with the puts merged", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const text = "buy oat milk, bread and plums";
    for (let at = 1; at <= 20; at += 1) {
      typeText(r, 1, text.slice(0, at));
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(server.count("POST", /\/ops$/)).toBe(0);
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS - 101);
    expect(server.count("POST", /\/ops$/)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    const sends = server.requests.filter((q) => q.path.endsWith("/ops"));
    expect(sends).toHaveLength(1);
    expect(sends[0]?.body).toEqual({
      ops: [{ type: "put", id: 1, parentId: null, fields: { text: text.slice(0, 20) } }],
    });
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual([text.slice(0, 20), "t2"]);
  });

  it("holds an edit made while a batch is in flight and sends it right after, rebased on the answer", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const held = server.hold("POST", /\/ops$/);
    typeText(r, 1, "first");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    await held.request;
    // Another member changes to-do 2 meanwhile; the held batch's answer will carry it.
    server.applyFromOther(SHARED_ID, [{ type: "put", id: 2, parentId: null, fields: { text: "theirs" } }]);
    typeText(r, 1, "second");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS * 5);
    expect(server.count("POST", /\/ops$/)).toBe(1);
    held.release();
    await settle();
    const sends = server.requests.filter((q) => q.path.endsWith("/ops")).map((q) => q.body);
    expect(sends).toEqual([
      { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "first" } }] },
      { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "second" } }] },
    ]);
    expect(texts(r.shared()?.todos)).toEqual(["second", "theirs"]);
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["second", "theirs"]);
    expect(r.engine.unsynced()).toBe(0);
  });

  it("keeps the batch in flight ahead of the queue across a restart and sends it first", async () => {
    const server = new FakeServer();
    seedShared(server);
    const first = rig({ server });
    first.engine.start();
    await settle();
    server.hold("POST", /\/ops$/);
    typeText(first, 1, "in flight");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    typeText(first, 2, "queued");
    expect(first.stored()[SHARED_ID]?.pending).toEqual([
      { type: "put", id: 1, parentId: null, fields: { text: "in flight" } },
      { type: "put", id: 2, parentId: null, fields: { text: "queued" } },
    ]);
    first.engine.stop();

    const again = rig({ server, storage: first.storage, keepStoredList: true });
    expect(again.engine.unsynced()).toBe(2);
    again.engine.start();
    await settle();
    const last = server.requests.filter((q) => q.path.endsWith("/ops")).at(-1);
    expect(last?.body).toEqual({
      ops: [
        { type: "put", id: 1, parentId: null, fields: { text: "in flight" } },
        { type: "put", id: 2, parentId: null, fields: { text: "queued" } },
      ],
    });
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["in flight", "queued"]);
    expect(again.engine.unsynced()).toBe(0);
  });

  it("sends the edits made in a shared workspace before it started, from the first list it is given", async () => {
    const server = new FakeServer();
    seedShared(server);
    const first = rig({ server });
    first.engine.start();
    await settle();
    first.engine.stop();
    // The page's store alone, as while the engine's code loads: the list is saved, and the records
    // keep what the server had of the root it changed (useSync does so until the engine runs).
    const alone = makeStore({ storage: first.storage });
    const loaded = alone.store.workspaces();
    alone.store.switchWorkspace(sharedIndex(first));
    alone.store.updateTodoText(2, "typed early");
    keepBases(first.storage, loaded, alone.store.workspaces(), new SameRoots());

    const again = rig({ server, storage: first.storage, keepStoredList: true });
    expect(again.stored()[SHARED_ID]?.pending).toEqual([
      { type: "put", id: 2, parentId: null, fields: { text: "typed early" } },
    ]);
    again.engine.start();
    await settle();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t1", "typed early"]);
    expect(again.engine.unsynced()).toBe(0);
  });
});

describe("changed on the hub", () => {
  const pulls = (server: FakeServer) => server.count("GET", /^\/workspaces\//);
  const edit = { type: "put", id: 2, parentId: null, fields: { text: "theirs" } } as const;

  it("fetches nothing for the version the answer to this copy's own batch brought", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const before = pulls(server);
    typeText(r, 1, "mine");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    await settle();
    const version = server.workspaces.get(SHARED_ID)?.version;
    // The server tells every member, the sender too, once the batch is on disk.
    r.hub().emit("changed", SHARED_ID, version);
    await settle();
    expect(pulls(server)).toBe(before);
  });

  it.each([
    ["its own batch's version, heard before the answer", false, 0],
    ["a later version of another member's, heard before the answer", true, 1],
  ])(
    "with a batch in flight, waits for its answer and then fetches %s only if newer",
    async (_name, other, fetched) => {
      const server = new FakeServer();
      seedShared(server);
      const r = rig({ server });
      r.engine.start();
      await settle();
      const before = pulls(server);
      const held = server.hold("POST", /\/ops$/);
      typeText(r, 1, "mine");
      await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
      await held.request;
      // The held batch is answered with the version it took; another member's change may come after it.
      const own = (server.workspaces.get(SHARED_ID)?.version ?? 0) + 1;
      r.hub().emit("changed", SHARED_ID, own);
      if (other) r.hub().emit("changed", SHARED_ID, own + 1);
      await settle();
      expect(pulls(server)).toBe(before);
      held.release();
      await settle();
      if (other) server.applyFromOther(SHARED_ID, [edit]);
      await settle();
      expect(pulls(server)).toBe(before + fetched);
      expect(texts(r.shared()?.todos)).toEqual(["mine", "t2"]);
    },
  );

  it.each([
    ["a newer version", 1],
    ["no version (an older server)", undefined],
  ])("fetches the workspace for %s", async (_name, ahead) => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const stored = server.applyFromOther(SHARED_ID, [edit]);
    r.hub().emit("changed", SHARED_ID, ...(ahead === undefined ? [] : [stored.version]));
    await settle();
    expect(texts(r.shared()?.todos)).toEqual(["t1", "theirs"]);
  });
});

describe("undo", () => {
  it("takes back the user's own edit and keeps another member's change", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    typeText(r, 1, "mine");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    server.applyFromOther(SHARED_ID, [{ type: "put", id: 2, parentId: null, fields: { text: "Bo's" } }]);
    r.hub().emit("changed", SHARED_ID);
    await settle();
    expect(texts(r.shared()?.todos)).toEqual(["mine", "Bo's"]);
    expect(r.store.undo()).toBe(true);
    expect(texts(r.shared()?.todos)).toEqual(["t1", "Bo's"]);
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t1", "Bo's"]);
    expect(r.store.redo()).toBe(true);
    expect(texts(r.shared()?.todos)).toEqual(["mine", "Bo's"]);
  });
});

describe("another member's change", () => {
  it("leaves every to-do it did not touch the same object, so only that to-do is drawn again", async () => {
    const server = new FakeServer();
    seedShared(server, [todo(1), todo(2), todo(3, { subtodos: [todo(31)] })]);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const before = r.shared()?.todos ?? [];
    server.applyFromOther(SHARED_ID, [{ type: "put", id: 2, parentId: null, fields: { text: "Bo's" } }]);
    r.hub().emit("changed", SHARED_ID);
    await settle();
    const after = r.shared()?.todos ?? [];
    expect(texts(after)).toEqual(["t1", "Bo's", "t3"]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
    expect(after[2]).toBe(before[2]);
  });
});

void BO;
void todo;
