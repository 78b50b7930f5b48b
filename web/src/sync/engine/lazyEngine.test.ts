import { describe, expect, it, vi } from "vitest";
import { lazyEngine } from "./lazyEngine";
import type { SyncEngine } from "./SyncEngine";

const fakeEngine = () =>
  ({
    signIn: vi.fn(() => Promise.resolve()),
    unsynced: () => 3,
    refresh: vi.fn(() => Promise.resolve()),
  }) as unknown as SyncEngine;

describe("the engine's calls before its code is loaded", () => {
  it("answers the calls that need no engine without loading it", async () => {
    const make = vi.fn(() => Promise.resolve(fakeEngine()));
    const lazy = lazyEngine(make);
    expect(lazy.unsynced()).toBe(0);
    await lazy.refresh();
    expect(make).not.toHaveBeenCalled();
    expect(lazy.loaded).toBeNull();
  });

  it("loads the engine once for calls made while it loads, and hands each call to it", async () => {
    const engine = fakeEngine();
    const make = vi.fn(() => Promise.resolve(engine));
    const lazy = lazyEngine(make);
    await Promise.all([lazy.signIn(), lazy.signIn(), lazy.load()]);
    expect(make).toHaveBeenCalledTimes(1);
    expect(engine.signIn).toHaveBeenCalledTimes(2);
    expect(lazy.loaded).toBe(engine);
    expect(lazy.unsynced()).toBe(3);
  });

  it("fails the call whose load failed, and loads again at the next", async () => {
    const engine = fakeEngine();
    const make = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(engine);
    const lazy = lazyEngine(make);
    await expect(lazy.signIn()).rejects.toThrow("offline");
    expect(lazy.loaded).toBeNull();
    await lazy.signIn();
    expect(make).toHaveBeenCalledTimes(2);
    expect(engine.signIn).toHaveBeenCalledTimes(1);
  });
});
