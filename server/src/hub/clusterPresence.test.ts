import { describe, expect, it } from "vitest";
import { ClusterPresence } from "./clusterPresence.ts";

const W = "00000000-0000-4000-8000-000000000001";

describe("presence across instances", () => {
  it("numbers snapshots after another instance's even when this wall clock is behind", () => {
    let wallA = 1_000_000;
    const a = new ClusterPresence<string>(() => wallA);
    const b = new ClusterPresence<string>(() => wallA - 10_000);
    a.local.set("c1", { user: "ann", workspace: W, todo: 1 });
    const seen = a.snapshot([W]).seq;
    b.hear("a", a.here(W));
    expect(b.snapshot([W]).seq).toBeGreaterThan(seen);
    expect(b.snapshot([W]).people).toEqual([{ user: "ann", workspace: W, todo: 1 }]);
    wallA += 1;
    expect(a.snapshot([W]).seq).toBe(seen);
  });

  it("keeps a silent instance's people for the timeout and drops them a millisecond after", () => {
    let now = 1_000_000;
    const a = new ClusterPresence<string>(() => now);
    const b = new ClusterPresence<string>(() => now);
    a.local.set("c1", { user: "ann", workspace: W, todo: null });
    b.hear("a", a.here(W));
    now += 20_000;
    expect(b.expire(20_000)).toEqual([]);
    now += 1;
    const before = b.snapshot([W]).seq;
    expect(b.expire(20_000)).toEqual([W]);
    expect(b.snapshot([W])).toEqual({ seq: expect.any(Number), people: [] });
    expect(b.snapshot([W]).seq).toBeGreaterThan(before);
  });
});
