// The engine's timers and its status transitions.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  FLUSH_DELAY_MS,
  FOCUS_GATE_MS,
  PRESENCE_DELAY_MS,
  REFRESH_INTERVAL_MS,
  RETRY_DELAY_MS,
} from "./engineTypes";
import { reconnectDelay } from "./hubConnection";
import { FakeServer } from "./testing/fakeServer";
import { ANN, SHARED_ID, online, rig, seedShared, settle, typeText, type Rig } from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const states = (r: Rig) => r.server.count("GET", /^\/state$/);

describe("timers", () => {
  it("flush: 400 ms after the last queued change, restarted by each", async () => {
    const r = await online();
    typeText(r, 1, "a");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS - 1);
    typeText(r, 1, "ab");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS - 1);
    expect(r.server.count("POST", /\/ops$/)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(r.server.count("POST", /\/ops$/)).toBe(1);
  });

  it("retry: a refresh 30 s after a network failure, restarted by the next one", async () => {
    const r = await online();
    const before = states(r);
    r.server.next("GET", /^\/state$/, "network");
    await r.engine.refresh();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS / 2);
    r.server.next("GET", /^\/state$/, "network");
    await r.engine.refresh();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS - 1);
    expect(states(r)).toBe(before + 2);
    await vi.advanceTimersByTimeAsync(1);
    expect(states(r)).toBe(before + 3);
    expect(r.status()).toBe("online");
  });

  it("refresh interval: every five minutes until stopped", async () => {
    const r = await online();
    const before = states(r);
    await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS * 2);
    expect(states(r)).toBe(before + 2);
    r.engine.stop();
    await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS * 2);
    expect(states(r)).toBe(before + 2);
  });

  it("report: 250 ms after the last location change, only when its text changed", async () => {
    const r = await online();
    const hub = r.hub();
    const start = hub.calls("Here").length;
    r.engine.setLocation({ workspace: SHARED_ID, todo: 1 });
    await vi.advanceTimersByTimeAsync(PRESENCE_DELAY_MS - 1);
    r.engine.setLocation({ workspace: SHARED_ID, todo: 2 });
    await vi.advanceTimersByTimeAsync(PRESENCE_DELAY_MS - 1);
    expect(hub.calls("Here").length).toBe(start);
    await vi.advanceTimersByTimeAsync(1);
    r.engine.setLocation({ workspace: SHARED_ID, todo: 2 });
    await vi.advanceTimersByTimeAsync(PRESENCE_DELAY_MS);
    expect(hub.calls("Here").slice(start)).toEqual([[SHARED_ID, 2]]);
  });

  it("hidden: the hub is told the user is nowhere, and the place again at once when visible", async () => {
    const r = await online();
    const hub = r.hub();
    r.engine.setLocation({ workspace: SHARED_ID, todo: 2 });
    await vi.advanceTimersByTimeAsync(PRESENCE_DELAY_MS);
    r.page.hide(true);
    r.page.hide(false);
    expect(hub.calls("Here").slice(-3)).toEqual([
      [SHARED_ID, 2],
      [null, null],
      [SHARED_ID, 2],
    ]);
  });

  it("hub start and reconnection: the location at once (also none), presence replaced, a refresh", async () => {
    const r = await online();
    const hub = r.hub();
    expect(hub.calls("Here")).toEqual([[null, null]]);
    const before = states(r);
    hub.answers.set("Presence", () =>
      Promise.resolve({ seq: 5, people: [{ user: "u-bo", workspace: SHARED_ID, todo: 2 }] }),
    );
    hub.loseConnection();
    hub.restoreConnection();
    await settle();
    expect(hub.calls("Here")).toEqual([
      [null, null],
      [null, null],
    ]);
    expect(r.presences.at(-1)).toEqual({ [SHARED_ID]: [{ user: "u-bo", todo: 2 }] });
    expect(states(r)).toBe(before + 1);
  });

  it("hub restart: 30 s after a current hub closed; a stopped hub's close changes nothing", async () => {
    const r = await online();
    const hub = r.hub();
    hub.close();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS - 1);
    expect(hub.starts).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(hub.starts).toBe(2);
    r.engine.setAccount(ANN);
    const next = r.hub();
    expect(next).not.toBe(hub);
    hub.close();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(hub.starts).toBe(2);
  });

  it("hub reconnect delays: 1, 2, 4, 8, 16, then 30 s for ever", () => {
    expect([0, 1, 2, 3, 4, 5, 6, 50].map(reconnectDelay)).toEqual([
      1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000,
    ]);
  });

  it("focus: the first one refreshes, then at most one every 30 s", async () => {
    const r = await online();
    const before = states(r);
    r.page.focus();
    r.page.focus();
    await vi.advanceTimersByTimeAsync(FOCUS_GATE_MS - 1);
    r.page.focus();
    await vi.advanceTimersByTimeAsync(1);
    r.page.focus();
    await settle();
    expect(states(r)).toBe(before + 2);
  });
});

describe("status", () => {
  it("moves through every state as the account and the server change", async () => {
    const server = new FakeServer();
    seedShared(server);
    const r = rig({ server, account: null });
    r.engine.start();
    await settle();
    r.session.account = ANN;
    await r.engine.signIn();
    await settle();
    server.next("GET", /^\/state$/, "network");
    await r.engine.refresh();
    await r.engine.refresh();
    server.next("GET", /^\/state$/, { status: 403 });
    await r.engine.refresh();
    server.next("GET", /^\/state$/, { status: 409 });
    await r.engine.refresh();
    await r.engine.refresh();
    r.session.expired = true;
    await r.engine.refresh();
    r.session.expired = false;
    await r.engine.signIn();
    await settle();
    await r.engine.signOut();
    // The hook keeps one value; a repeated publication is no transition.
    expect(r.statuses.filter((status, at, all) => status !== all[at - 1])).toEqual([
      "signedOut",
      "connecting",
      "online",
      "offline",
      "online",
      "denied",
      "online",
      "signInRequired",
      "connecting",
      "online",
      "signedOut",
    ]);
  });
});
