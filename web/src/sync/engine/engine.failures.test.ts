// Every row of the engine's failure handling, each through the real client over the in-memory server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FLUSH_DELAY_MS, RETRY_DELAY_MS } from "./engineTypes";
import { FakeServer, type Scripted } from "./testing/fakeServer";
import {
  ANN,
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

async function started(): Promise<Rig> {
  const r = await online();
  expect(r.status()).toBe("online");
  return r;
}

const sends = (r: Rig) => r.server.count("POST", /\/ops$/);

describe("a send that fails", () => {
  const gone = { dropped: true, kept: 0, status: "online", notice: [["Team", ANN.id]] };
  const back = (status: string, retried: boolean, line: RegExp) => ({
    dropped: false,
    kept: 1,
    status,
    notice: [],
    retried,
    line,
  });
  const rows: [string, Scripted, Record<string, unknown>][] = [
    ["404: dropped with the removed notice, its batch lost", { status: 404 }, gone],
    ["403: dropped with the removed notice, its batch lost", { status: 403 }, gone],
    [
      "409: back in front of the queue, status unchanged, no timer",
      { status: 409 },
      back("online", false, /^tasklark server: 409 /),
    ],
    [
      "500: back, offline, sent again by the refresh in 30 s",
      { status: 500 },
      back("offline", true, /^tasklark server: 500 /),
    ],
    [
      "503: back, offline, sent again by the refresh in 30 s",
      { status: 503 },
      back("offline", true, /^tasklark server: 503 /),
    ],
    [
      "401: back, offline, sent again by the refresh in 30 s",
      { status: 401 },
      back("offline", true, /^tasklark server: 401 /),
    ],
    ["network failure: back, offline, refresh in 30 s", "network", back("offline", true, /^$/)],
  ];
  it.each(rows)("%s", async (_name, reply, want) => {
    const r = await started();
    r.server.next("POST", /\/ops$/, reply);
    typeText(r, 1, "edit");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(r.shared() === undefined).toBe(want["dropped"]);
    expect(r.engine.unsynced()).toBe(want["kept"]);
    expect(r.status()).toBe(want["status"]);
    expect(r.removed).toEqual(want["notice"]);
    if (want["line"] instanceof RegExp && String(want["line"]) !== "/^$/")
      expect(r.logged.join("\n")).toMatch(want["line"]);
    if (want["dropped"] === true) return;
    expect(r.stored()[SHARED_ID]?.pending).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(sends(r)).toBe(want["retried"] === true ? 2 : 1);
    expect(r.engine.unsynced()).toBe(want["retried"] === true ? 0 : 1);
    if (want["retried"] === true) expect(r.status()).toBe("online");
  });

  it("with no answer in 30 s (and its body's time to go up) is a network failure", async () => {
    const r = await started();
    r.server.next("POST", /\/ops$/, "hang");
    typeText(r, 1, "edit");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS + 29_999);
    expect(r.status()).toBe("online");
    // Then the few milliseconds the small body is given to go up.
    await vi.advanceTimersByTimeAsync(100);
    expect(r.status()).toBe("offline");
    expect(r.engine.unsynced()).toBe(1);
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(r.engine.unsynced()).toBe(0);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["edit", "t2"]);
  });

  it("with an answer that keeps coming past 30 s: sent once, applied once", async () => {
    const r = await started();
    // Each piece of the answer comes 20 s after the last: 200 s in all.
    r.server.next("POST", /\/ops$/, { trickle: 20_000 });
    typeText(r, 1, "slow link");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS + 200_000);
    expect(r.status()).toBe("online");
    expect(r.engine.unsynced()).toBe(0);
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 4);
    expect(sends(r)).toBe(1);
    expect(texts(r.shared()?.todos)).toEqual(["slow link", "t2"]);
  });

  it("400: console text, a notice, batch discarded, the workspace fetched and the refused edit taken back", async () => {
    const r = await started();
    const fetches = r.server.count("GET", /^\/workspaces\//);
    r.server.next("POST", /\/ops$/, { status: 400, body: { error: "ops[0] is bad" } });
    typeText(r, 1, "refused");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(r.logged.join("\n")).toMatch(/^tasklark server refused changes: {"error":"ops\[0\] is bad"}/);
    expect(r.refused).toEqual([["Team", "ops[0] is bad"]]);
    expect(r.engine.unsynced()).toBe(0);
    expect(r.server.count("GET", /^\/workspaces\//)).toBe(fetches + 1);
    expect(texts(r.shared()?.todos)).toEqual(["t1", "t2"]);
    // Nothing is resent: not by the next edit, a refresh or the retry timer.
    typeText(r, 2, "next");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    await r.engine.refresh();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    const bodies = r.server.requests.filter((q) => q.path.endsWith("/ops")).map((q) => q.body);
    expect(bodies).toEqual([
      { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "refused" } }] },
      { ops: [{ type: "put", id: 2, parentId: null, fields: { text: "next" } }] },
    ]);
  });

  it("signin_required: the account cleared, the batch kept and sent after signing in again", async () => {
    const r = await started();
    r.session.expired = true;
    typeText(r, 1, "while expired");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(r.status()).toBe("signInRequired");
    expect(r.accounts.at(-1)).toBeNull();
    expect(r.engine.unsynced()).toBe(1);
    expect(r.shared()).toBeDefined();
    await r.engine.signIn();
    await settle();
    expect(r.engine.unsynced()).toBe(0);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(["while expired", "t2"]);
  });
});

describe("a fetch or state request that fails", () => {
  const rows: [string, "fetch" | "state", Scripted, string, boolean][] = [
    ["fetch 404: dropped with notice", "fetch", { status: 404 }, "online", true],
    ["fetch 403: dropped with notice", "fetch", { status: 403 }, "online", true],
    ["fetch 409: console text, status unchanged", "fetch", { status: 409 }, "online", false],
    ["fetch 500: offline", "fetch", { status: 500 }, "offline", false],
    ["fetch network failure: offline", "fetch", "network", "offline", false],
    ["state 403: denied, nothing dropped", "state", { status: 403 }, "denied", false],
    ["state 500: offline", "state", { status: 500 }, "offline", false],
    ["state 401: offline", "state", { status: 401 }, "offline", false],
    ["state network failure: offline", "state", "network", "offline", false],
  ];
  it.each(rows)("%s", async (_name, where, reply, status, dropped) => {
    const r = await started();
    if (where === "fetch") {
      r.server.next("GET", /^\/workspaces\//, reply);
      r.hub().emit("changed", SHARED_ID);
    } else {
      r.server.next("GET", /^\/state$/, reply);
      await r.engine.refresh();
    }
    await settle();
    expect(r.status()).toBe(status);
    expect(r.shared() === undefined).toBe(dropped);
    expect(r.removed).toEqual(dropped ? [["Team", ANN.id]] : []);
  });

  it("signin_required on the state request clears the account; records stay", async () => {
    const r = await started();
    r.session.expired = true;
    await r.engine.refresh();
    expect(r.status()).toBe("signInRequired");
    expect(r.stored()[SHARED_ID]).toBeDefined();
  });
});

describe("start, hub and presence calls that fail", () => {
  it.each([
    ["without a shared workspace: signedOut", false, "signedOut"],
    ["with a shared workspace left: signInRequired", true, "signInRequired"],
  ])("the account command failing counts as nobody, %s", async (_name, shared, status) => {
    const r = rig({
      workspaces: [
        {
          name: "Team",
          todos: [],
          ...(shared ? { shared: { id: SHARED_ID, owner: ANN.id, members: [] } } : {}),
        },
      ],
    });
    r.session.accountFails = true;
    r.engine.start();
    await settle();
    expect(r.statuses).toEqual([status]);
    expect(r.hubs).toHaveLength(0);
  });

  it("a hub that fails to start is started again every 30 s while it is current", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server });
    r.engine.start();
    await settle();
    const hub = r.hub();
    hub.failStart = true;
    hub.close();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 3);
    expect(hub.starts).toBe(4);
    hub.failStart = false;
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(hub.starts).toBe(5);
    r.engine.stop();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 3);
    expect(hub.starts).toBe(5);
  });

  it("a failed Here is sent again at the next report; a failed Presence is ignored", async () => {
    const r = await started();
    const hub = r.hub();
    hub.answers.set("Here", () => Promise.reject(new Error("refused")));
    r.engine.setLocation({ workspace: SHARED_ID, todo: 1 });
    await vi.advanceTimersByTimeAsync(250);
    hub.answers.delete("Here");
    r.page.hide(false);
    await settle();
    expect(hub.calls("Here").slice(-2)).toEqual([
      [SHARED_ID, 1],
      [SHARED_ID, 1],
    ]);
    hub.answers.set("Presence", () => Promise.reject(new Error("no")));
    hub.loseConnection();
    hub.restoreConnection();
    await settle();
    expect(r.presences.at(-1)).toEqual({});
  });
});

describe("calls of the views that fail", () => {
  it.each([
    ["share", (r: Rig) => r.engine.share(r.store.workspaces()[0] ?? { name: "", todos: [] }, [])],
    ["setMembers", (r: Rig) => r.engine.setMembers(SHARED_ID, [])],
    ["update", (r: Rig) => r.engine.update(SHARED_ID, "New", null)],
    ["leave", (r: Rig) => r.engine.leave(SHARED_ID)],
    ["remove", (r: Rig) => r.engine.remove(SHARED_ID)],
    ["stopSharing", (r: Rig) => r.engine.stopSharing(SHARED_ID)],
  ])("%s passes the error on; signin_required also clears the account", async (_name, call) => {
    const r = await started();
    r.server.next("POST", /./, { status: 500 });
    r.server.next("PUT", /./, { status: 500 });
    r.server.next("DELETE", /./, { status: 500 });
    await expect(call(r)).rejects.toMatchObject({ name: "HttpError", status: 500 });
    expect(r.status()).toBe("online");
    r.session.expired = true;
    await expect(call(r)).rejects.toMatchObject({ name: "SignInRequiredError" });
    expect(r.status()).toBe("signInRequired");
  });

  it("a leave that failed takes its mark out: being removed later still shows the notice", async () => {
    const r = await started();
    r.server.next("POST", /\/leave$/, "network");
    await expect(r.engine.leave(SHARED_ID)).rejects.toMatchObject({ name: "NetworkError" });
    r.server.workspaces.delete(SHARED_ID);
    await r.engine.refresh();
    expect(r.removed).toEqual([["Team", ANN.id]]);
  });

  it("signOut passes the host's error text on and keeps everything", async () => {
    const r = await started();
    r.session.signOutFails = "The keyring is locked";
    typeText(r, 1, "unsent");
    await expect(r.engine.signOut()).rejects.toBe("The keyring is locked");
    expect(r.shared()).toBeDefined();
    expect(r.engine.unsynced()).toBe(1);
    expect(r.status()).toBe("online");
  });
});
