import { describe, expect, it } from "vitest";
import { ClusterPresence } from "../hub/clusterPresence.ts";
import { Peers } from "../hub/peers.ts";
import { NoBus } from "./bus.ts";
import type { Note } from "./bus.ts";
import { MAX_PAYLOAD_BYTES, packItems, readPayload } from "./packing.ts";
import type { Item } from "./packing.ts";

const W = "00000000-0000-4000-8000-000000000001";
const user = (n: number): string => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const bytes = (payload: string): number => Buffer.byteLength(payload);

/** A note's items through packing and a receiving instance: what that instance then shows. */
function received(items: Item[]): { payloads: string[]; people: number; frames: string[] } {
  const presence = new ClusterPresence<string>();
  const frames: string[] = [];
  const peers = new Peers(
    new NoBus(),
    presence,
    {
      sendLocal: (users) => frames.push(...users),
      presenceChanged: () => {},
      membersChanged: () => {},
      versionSeen: () => {},
      restored: () => {},
    },
    { heartbeatMs: 1000, timeoutMs: 2000 },
  );
  const payloads = packItems("a", items);
  for (const payload of payloads) {
    const read = readPayload(payload);
    for (const item of read?.items ?? []) {
      if ("note" in item) peers.note("a", item.note);
      else for (const to of item.users) peers.frame(to, item.text);
    }
  }
  return { payloads, people: presence.snapshot([W]).people.length, frames };
}

const here = (count: number): Note => ({
  t: "here",
  seq: 1,
  workspace: W,
  people: Array.from({ length: count }, (_, n) => ({ user: user(n), workspace: W, todo: n })),
});

describe("bus messages packed for notifications", () => {
  it("sends what fits in one payload as one, and one item past the limit in parts that arrive whole", () => {
    let fits = 1;
    while (packItems("a", [{ note: here(fits + 1) }]).length === 1) fits += 1;
    const at = received([{ note: here(fits) }]);
    expect(at).toMatchObject({ people: fits, payloads: { length: 1 } });
    expect(bytes(at.payloads[0] ?? "")).toBeLessThanOrEqual(MAX_PAYLOAD_BYTES);
    const past = received([{ note: here(fits + 1) }]);
    expect(past.payloads.length).toBe(2);
    expect(past.people).toBe(fits + 1);
    for (const payload of past.payloads) expect(bytes(payload)).toBeLessThanOrEqual(MAX_PAYLOAD_BYTES);
  });

  it("splits a frame for many users and packs small items together", () => {
    const users = Array.from({ length: 1000 }, (_, n) => user(n));
    const many = received([{ users, text: "changed" }, { note: { t: "beat", seq: 2 } }, { note: here(3) }]);
    expect(many.frames).toEqual(users);
    expect(many.people).toBe(3);
    for (const payload of many.payloads) expect(bytes(payload)).toBeLessThanOrEqual(MAX_PAYLOAD_BYTES);
    expect(many.payloads.length).toBe(Math.ceil(bytes(JSON.stringify(users)) / MAX_PAYLOAD_BYTES));
  });
});
