import { describe, expect, it, vi } from "vitest";
import type { HubLike } from "./hubConnection";
import { lazyHub } from "./lazyHub";

function fakeConnection() {
  const calls: string[] = [];
  const hub = {
    state: "Disconnected",
    on: (name: string) => void calls.push(`on ${name}`),
    onclose: () => void calls.push("onclose"),
    onreconnecting: () => void calls.push("onreconnecting"),
    onreconnected: () => void calls.push("onreconnected"),
    start: vi.fn(async () => {
      calls.push("start");
      hub.state = "Connected";
    }),
    stop: vi.fn(async () => void calls.push("stop")),
    invoke: vi.fn(async (name: string) => `answer to ${name}`),
  };
  return { hub: hub as unknown as HubLike & typeof hub, calls };
}

describe("a hub built at its first start", () => {
  it("loads nothing until started, then hands the kept handlers over before it starts", async () => {
    const { hub, calls } = fakeConnection();
    const build = vi.fn(async () => hub);
    const lazy = lazyHub(build);
    lazy.on("changed", () => {});
    lazy.onclose(() => {});
    expect(build).not.toHaveBeenCalled();
    expect(lazy.state).toBe("Disconnected");
    await expect(lazy.invoke("Presence")).rejects.toThrow("not connected");

    await lazy.start();
    lazy.on("presence", () => {});
    expect(calls).toEqual(["on changed", "onclose", "start", "on presence"]);
    expect(lazy.state).toBe("Connected");
    await expect(lazy.invoke("Presence")).resolves.toBe("answer to Presence");
    await lazy.stop();
    await lazy.start();
    expect(build).toHaveBeenCalledTimes(1);
  });

  it("a stop while the client loads fails that start and never connects", async () => {
    const { hub } = fakeConnection();
    let loaded!: (value: HubLike) => void;
    const lazy = lazyHub(() => new Promise((resolve) => (loaded = resolve)));
    const starting = lazy.start();
    await lazy.stop();
    loaded(hub);
    await expect(starting).rejects.toThrow("stopped");
    expect(hub.start).not.toHaveBeenCalled();
  });

  it("a failed load fails the start and is tried again at the next one", async () => {
    const { hub } = fakeConnection();
    const build = vi
      .fn<() => Promise<HubLike>>()
      .mockRejectedValueOnce(new Error("offline"))
      .mockResolvedValue(hub);
    const lazy = lazyHub(build);
    await expect(lazy.start()).rejects.toThrow("offline");
    await lazy.start();
    expect(hub.start).toHaveBeenCalledTimes(1);
  });
});
