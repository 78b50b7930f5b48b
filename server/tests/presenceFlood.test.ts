// A member who floods `Here` pays for it alone: past the rate its calls are refused, and the other
// members get at most one presence snapshot per workspace per interval, the last one showing where it is.

import type { HubConnection } from "@microsoft/signalr";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { Inbox, call, hubConnection, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

interface Snapshot {
  seq: number;
  people: { user: string; workspace: string; todo: number | null }[];
}

const INTERVAL_MS = 150;
const PER_SECOND = 20;

let server: TestServer;
const tokens: Record<string, string> = {};
const open: HubConnection[] = [];

beforeAll(async () => {
  server = await startServer({ settings: { presenceIntervalMs: INTERVAL_MS, herePerSecond: PER_SECOND } });
  for (const user of ["ann", "bob"]) tokens[user] = await server.signer.token(user);
});
afterEach(async () => {
  await Promise.all(open.splice(0).map((hub) => hub.stop()));
});
afterAll(() => server.dispose());

async function connect(user: string): Promise<{ hub: HubConnection; presence: Inbox<[string, Snapshot]> }> {
  const hub = hubConnection(server.url, () => tokens[user] as string);
  const presence = new Inbox<[string, Snapshot]>(hub, "presence");
  await hub.start();
  open.push(hub);
  return { hub, presence };
}

async function shared(): Promise<string> {
  const id = newId();
  const made = await call(server.url, "POST", "/workspaces", {
    token: tokens["ann"] as string,
    body: { id, name: "W", members: ["bob"], todos: [] },
  });
  expect(made.status).toBe(200);
  return id;
}

describe("a flood of Here", () => {
  it(`is refused past ${PER_SECOND} calls a second, with words, and taken again after`, async () => {
    const id = await shared();
    const { hub } = await connect("ann");
    // Twice the budget at once: only a second of refill while they arrive would let them all through.
    const calls = await Promise.allSettled(
      Array.from({ length: 2 * PER_SECOND + 1 }, (_, n) => hub.invoke("Here", id, n)),
    );
    const refused = calls.filter((outcome) => outcome.status === "rejected");
    expect(refused.length).toBeGreaterThanOrEqual(1);
    expect(String((refused[0] as PromiseRejectedResult).reason)).toContain(
      `Too many Here calls: at most ${PER_SECOND} a second.`,
    );
    // The refused call moved nobody; a call once the second has refilled is taken.
    await new Promise((wait) => setTimeout(wait, 1000 / PER_SECOND + 10));
    await hub.invoke("Here", id, 99);
    const { people } = (await hub.invoke("Presence")) as Snapshot;
    expect(people).toEqual([{ user: "ann", workspace: id, todo: 99 }]);
  });

  it("reaches the other members as at most one snapshot per interval, the last one current", async () => {
    const id = await shared();
    const ann = await connect("ann");
    const bob = await connect("bob");
    const started = Date.now();
    for (let n = 0; n < 2_000; n += 1) await ann.hub.send("Here", id, n % 2);
    // Calls are handled in order: once this is answered, every Here before it is.
    const now = (await ann.hub.invoke("Presence")) as Snapshot;
    const seen = await bob.presence.until(
      (items) => JSON.stringify(items.at(-1)?.[1].people) === JSON.stringify(now.people),
    );
    const elapsed = Date.now() - started;
    expect(seen.length).toBeLessThanOrEqual(Math.floor(elapsed / INTERVAL_MS) + 2);
    expect(seen.at(-1)?.[1].people).toEqual([{ user: "ann", workspace: id, todo: expect.any(Number) }]);
  });
});
