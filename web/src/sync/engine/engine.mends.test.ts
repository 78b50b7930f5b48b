// Races and leftovers the engine must survive: a change announced during a pull, answers that overtake
// a share, leave, remove or stop sharing, operations of another account, and broken stored records.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { todo } from "../../store/testSupport";
import { SHARED_SYNC_ACCOUNT_KEY, SHARED_SYNC_KEY } from "../../store/storageKeys";
import { createMemoryStorage } from "../../store/storage";
import { FLUSH_DELAY_MS } from "./engineTypes";
import { loadSyncRecords } from "./storedSync";
import { FakeServer } from "./testing/fakeServer";
import {
  ANN,
  BO,
  CY,
  SHARED_ID,
  online,
  rig,
  seedShared,
  settle,
  texts,
  typeText,
  type Rig,
} from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("a change announced while the workspace is being fetched", () => {
  it("fetches it once more after the running fetch ends", async () => {
    const r = await online();
    const before = r.server.count("GET", /^\/workspaces\//);
    const held = r.server.hold("GET", /^\/workspaces\//);
    r.hub().emit("changed", SHARED_ID);
    await held.request;
    r.server.applyFromOther(SHARED_ID, [{ type: "put", id: 1, parentId: null, fields: { text: "later" } }]);
    r.hub().emit("changed", SHARED_ID);
    r.hub().emit("changed", SHARED_ID);
    held.answer({ status: 200, body: { ...r.server.workspaces.get(SHARED_ID), version: 1, todos: [] } });
    await settle();
    expect(r.server.count("GET", /^\/workspaces\//)).toBe(before + 2);
    expect(texts(r.shared()?.todos)).toEqual(["later", "t2"]);
  });
});

describe("an answer older than the user's own change of the workspace", () => {
  it("a refresh that asked before a share finished keeps the new shared workspace", async () => {
    const r = await online();
    const held = r.server.hold("GET", /^\/state$/);
    const refreshed = r.engine.refresh();
    await held.request;
    const mine = r.store.workspaces().find((w) => w.name === "Mine");
    if (!mine) throw new Error("no local workspace");
    const version = r.server.workspaces.get(SHARED_ID)?.version;
    await r.engine.share(mine, [BO.id]);
    // The answer as it was made before the share: without the new workspace.
    held.answer({ status: 200, body: { members: [], people: [], workspaces: [{ id: SHARED_ID, version }] } });
    await refreshed;
    expect(r.store.workspaces().map((w) => [w.name, w.shared !== undefined])).toEqual([
      ["Mine", true],
      ["Team", true],
    ]);
    expect(r.removed).toEqual([]);
  });

  it.each([
    ["leave", (r: Rig) => r.engine.leave(SHARED_ID), false],
    ["remove", (r: Rig) => r.engine.remove(SHARED_ID), false],
    ["stopSharing", (r: Rig) => r.engine.stopSharing(SHARED_ID), true],
  ])(
    "a refresh and a fetch that asked before %s finished do not bring the workspace back",
    async (_name, call, kept) => {
      const r = await online();
      // Both asked while the workspace was still there; their answers come after the call finished.
      const state = r.server.hold("GET", /^\/state$/);
      const refreshed = r.engine.refresh();
      await state.request;
      const fetch = r.server.hold("GET", /^\/workspaces\//);
      r.server.applyFromOther(SHARED_ID, []);
      r.hub().emit("changed", SHARED_ID);
      await fetch.request;
      const snapshot = { ...r.server.workspaces.get(SHARED_ID) };
      const stateBody = { members: [], people: [], workspaces: [{ id: SHARED_ID, version: 999 }] };
      await call(r);
      fetch.answer({ status: 200, body: { ...snapshot, version: 1000 } });
      state.answer({ status: 200, body: stateBody });
      await refreshed;
      await settle();
      expect(r.store.workspaces().map((w) => [w.name, w.shared !== undefined])).toEqual([
        ["Mine", false],
        ...(kept ? [["Team", false]] : []),
      ]);
      expect(r.stored()).toEqual({});
      expect(r.removed).toEqual([]);
    },
  );
});

describe("operations of one account", () => {
  async function expiredWithEdit(): Promise<Rig> {
    const r = await online();
    r.session.expired = true;
    typeText(r, 1, "Ann's edit");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(r.status()).toBe("signInRequired");
    return r;
  }

  const opsOf = (r: Rig, user: string) =>
    r.server.requests.filter((q) => q.user === user && q.path.endsWith("/ops"));

  it("are never sent under another person's name: they wait for their own, who gets them sent", async () => {
    const r = await expiredWithEdit();
    r.session.signsIn = BO;
    await r.engine.signIn();
    await settle();
    expect(opsOf(r, BO.id)).toEqual([]);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t1", "t2"]);
    // Bo is a member too: he sees the workspace as the server has it, and nothing of Ann's counts as his.
    expect(texts(r.shared()?.todos)).toEqual(["t1", "t2"]);
    expect(r.engine.unsynced()).toBe(0);
    typeText(r, 2, "Bo's edit");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t1", "Bo's edit"]);

    await r.engine.signOut();
    r.session.signsIn = ANN;
    await r.engine.signIn();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["Ann's edit", "Bo's edit"]);
    expect(opsOf(r, ANN.id).at(-1)?.body).toEqual({
      ops: [{ type: "put", id: 1, parentId: null, fields: { text: "Ann's edit" } }],
    });
    expect(texts(r.shared()?.todos)).toEqual(["Ann's edit", "Bo's edit"]);
    expect(r.engine.unsynced()).toBe(0);
  });

  // Someone who shares nothing with Ann.
  const DEE = { id: "u-dee", name: "Dee Dunn", username: "dee@velmora.test" };

  it.each([
    ["the queued edit's send falls due", (_r: Rig) => vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS)],
    ["the hub announces a change", (r: Rig) => void r.hub().emit("changed", SHARED_ID)],
    ["a refresh starts", (r: Rig) => r.engine.refresh()],
  ])(
    "stay queued while a sign-in as someone else is underway and %s: the host already has the newcomer's token",
    async (_name, meanwhile) => {
      const r = await online();
      typeText(r, 1, "Ann's edit");
      await settle();
      let answer = () => {};
      r.session.signInAnswered = new Promise((done) => (answer = done));
      r.session.signsIn = DEE;
      const signedIn = r.engine.signIn();
      await settle();
      await meanwhile(r);
      await settle();
      answer();
      await signedIn;
      await settle();
      expect(r.shared()).toBeUndefined();

      delete r.session.signInAnswered;
      r.session.signsIn = ANN;
      await r.engine.signIn();
      await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
      expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["Ann's edit", "t2"]);
      expect(texts(r.shared()?.todos)).toEqual(["Ann's edit", "t2"]);
      expect(r.engine.unsynced()).toBe(0);
      expect(r.removed).toEqual([]);
      expect(r.server.requests.filter((q) => q.user === DEE.id && q.path.includes(SHARED_ID))).toEqual([]);
    },
  );

  it("held back during a sign-in that fails go under the account that stays", async () => {
    const r = await online();
    typeText(r, 1, "Ann's edit");
    let fail = (_why: string) => {};
    r.session.signInAnswered = new Promise((_, reject) => (fail = reject));
    const signedIn = r.engine.signIn();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t1", "t2"]);
    fail("cancelled");
    await expect(signedIn).rejects.toBe("cancelled");
    await settle();
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["Ann's edit", "t2"]);
    expect(r.engine.unsynced()).toBe(0);
  });

  it("are sent when the same person signs in again", async () => {
    const r = await expiredWithEdit();
    await r.engine.signIn();
    await settle();
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["Ann's edit", "t2"]);
  });

  it("stay with their account across restarts: another account at start keeps them for the next", async () => {
    const r = await expiredWithEdit();
    r.engine.stop();
    expect(r.storage.getItem(SHARED_SYNC_ACCOUNT_KEY)).toBe(ANN.id);
    const server = r.server;
    const team = server.workspaces.get(SHARED_ID);
    if (team) team.members = [ANN.id];
    const asBo = rig({ server, storage: r.storage, keepStoredList: true, account: BO });
    asBo.engine.start();
    await settle();
    expect(asBo.shared()).toBeUndefined();
    expect(asBo.engine.unsynced()).toBe(0);
    expect(server.requests.filter((q) => q.user === BO.id && q.method !== "GET")).toEqual([]);
    expect(asBo.status()).toBe("online");
    asBo.engine.stop();

    const asAnn = rig({ server, storage: r.storage, keepStoredList: true, account: ANN });
    asAnn.engine.start();
    await settle();
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(server.workspaces.get(SHARED_ID)?.todos)).toEqual(["Ann's edit", "t2"]);
    expect(texts(asAnn.shared()?.todos)).toEqual(["Ann's edit", "t2"]);
    expect(asAnn.engine.unsynced()).toBe(0);
  });
});

describe("stored sync records", () => {
  const good = { server: [todo(1)], version: 3, pending: [{ type: "delete", id: 1 }] };
  it.each([
    ["not an object", 7, /not an object/],
    ["a version that is no count", { ...good, version: -1 }, /version is not a count/],
    ["a server tree that is no list", { ...good, server: {} }, /server is not a list/],
    [
      "a server tree that needs mending",
      { ...good, server: [{ id: 1, text: 5, done: false, subtodos: [] }] },
      /server: .*text/,
    ],
    ["an operation of no known kind", { ...good, pending: [{ type: "explode" }] }, /pending: /],
    ["a pending that is no list", { ...good, pending: null }, /pending: /],
  ])("a record with %s is left out with a console line, the others stand", (_name, broken, line) => {
    const storage = createMemoryStorage([[SHARED_SYNC_KEY, JSON.stringify({ a: good, b: broken })]]);
    const lines: string[] = [];
    const records = loadSyncRecords(storage, { warn: (text: string) => void lines.push(text) });
    expect([...records.keys()]).toEqual(["a"]);
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatch(/stored sync record b left out/);
    expect(lines[0]).toMatch(line);
  });

  it.each([
    ["not JSON", "{"],
    ["a list", "[]"],
    ["null", "null"],
  ])("a value that is %s means no records", (_name, text) => {
    const lines: string[] = [];
    const records = loadSyncRecords(createMemoryStorage([[SHARED_SYNC_KEY, text]]), {
      warn: (l: string) => void lines.push(l),
    });
    expect(records.size).toBe(0);
    expect(lines).toEqual(["tasklark: stored sync records are unreadable, left out"]);
  });

  it("a workspace whose record was broken is fetched back from the server at start", async () => {
    const server = new FakeServer();
    seedShared(server);
    const storage = createMemoryStorage([
      [SHARED_SYNC_KEY, JSON.stringify({ [SHARED_ID]: { server: 1, version: 1, pending: [] } })],
    ]);
    const r = rig({
      server,
      storage,
      workspaces: [{ name: "Team", todos: [todo(9)], shared: { id: SHARED_ID, owner: ANN.id, members: [] } }],
    });
    r.engine.start();
    await settle();
    expect(texts(r.shared()?.todos)).toEqual(["t1", "t2"]);
    expect(r.logged.join("\n")).toMatch(/left out: server is not a list/);
  });
});

describe("a workspace shared by someone the directory does not know yet", () => {
  it("asks the server for the directory once, so the owner is named rather than Someone", async () => {
    const server = new FakeServer();
    const r = await online(server);
    const states = () => server.count("GET", /^\/state$/);
    const before = states();
    // Dee came to the server after this user's last state, and shares a workspace with Ann.
    server.people.push({ id: "u-dee", name: "Dee Dale" });
    server.seed({ id: "s-dee", name: "Dee's", owner: "u-dee", members: ["u-dee", ANN.id], todos: [] });
    r.hub().emit("changed", "s-dee");
    await settle();
    expect(states()).toBe(before + 1);
    expect(r.directories.at(-1)?.names["u-dee"]).toBe("Dee Dale");
    // Someone the server does not name either is not asked about again and again.
    server.seed({
      id: "s-ghost",
      name: "Ghost's",
      owner: "u-ghost",
      members: ["u-ghost", ANN.id],
      todos: [],
    });
    r.hub().emit("changed", "s-ghost");
    await settle();
    r.hub().emit("changed", "s-ghost");
    await settle();
    expect(states()).toBe(before + 2);
  });
});

describe("a member who left and was added again", () => {
  it("is told when the workspace goes later, though not of their own leave", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server, account: BO });
    r.engine.start();
    await settle();
    await r.engine.leave(SHARED_ID);
    r.hub().emit("changed", SHARED_ID);
    await settle();
    expect(r.removed).toEqual([]);

    const team = server.workspaces.get(SHARED_ID);
    if (!team) throw new Error("no workspace");
    server.workspaces.set(SHARED_ID, { ...team, members: [ANN.id, BO.id] });
    r.hub().emit("changed", SHARED_ID);
    await settle();
    expect(r.shared()?.name).toBe("Team");

    server.workspaces.delete(SHARED_ID);
    r.hub().emit("changed", SHARED_ID);
    await settle();
    expect(r.removed).toEqual([["Team", ANN.id]]);
  });
});

describe("a workspace of another owner under the id of a shared one", () => {
  it("is refused: the copy here stays the user's own, unsent changes and all, and the user is told", async () => {
    const r = await online();
    // The user's edit cannot go up yet.
    r.server.next("POST", /\/ops$/, "network");
    typeText(r, 1, "typed while it went");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    // Meanwhile Ann's workspace was deleted, and Cy made one of the same id with Ann in it.
    r.server.workspaces.delete(SHARED_ID);
    r.server.seed({ id: SHARED_ID, name: "Cy's", owner: CY.id, members: [CY.id, ANN.id], todos: [todo(9)] });
    r.hub().emit("changed", SHARED_ID);
    await settle();
    expect(r.replaced).toEqual(["Team"]);
    const team = r.store.workspaces().find((w) => w.name === "Team");
    expect([team?.shared, texts(team?.todos)]).toEqual([undefined, ["typed while it went", "t2"]]);
    expect(r.stored()).not.toHaveProperty(SHARED_ID);
    // Nothing of it goes to Cy's workspace, now or on the next tries.
    const sent = r.server.count("POST", /\/ops$/);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(r.server.count("POST", /\/ops$/)).toBe(sent);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["t9"]);
  });
});
