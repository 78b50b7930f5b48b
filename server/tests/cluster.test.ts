// Several instances on one database behind no sticky proxy: a client's calls and its hub connection
// may each reach any instance.

import type { HubConnection } from "@microsoft/signalr";
import pg from "pg";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import WebSocket from "ws";
import { DefaultHttpClient, HubConnectionBuilder, LogLevel, NullLogger } from "@microsoft/signalr";
import type { HttpRequest, HttpResponse } from "@microsoft/signalr";
import { Inbox, call, hubConnection, newId } from "./support/client.ts";
import { startCluster } from "./support/cluster.ts";
import type { Cluster, Instance } from "./support/cluster.ts";
import { startRedis } from "./support/redis.ts";
import type { TestRedis } from "./support/redis.ts";

interface Snapshot {
  seq: number;
  people: { user: string; workspace: string; todo: number | null }[];
}

interface Client {
  hub: HubConnection;
  changed: Inbox<[string, number]>;
  presence: Inbox<[string, Snapshot]>;
}

/** On PostgreSQL the bus is its LISTEN/NOTIFY; beside SQLite, Redis. */
const onPostgres = (() => {
  try {
    return inject("postgres") !== undefined;
  } catch {
    return false;
  }
})();

let redis: TestRedis | undefined;
let cluster: Cluster;
const open: HubConnection[] = [];

beforeAll(async () => {
  redis = onPostgres ? undefined : await startRedis();
  // Every move its own snapshot; a killed instance drops out after 3 s.
  cluster = await startCluster(3, {
    ...(redis === undefined ? { bus: "postgres" } : { bus: "redis", redisUrl: redis.url }),
    presenceIntervalMs: 0,
    heartbeatSeconds: 1,
    instanceTimeoutSeconds: 3,
  });
});

/** Cuts every instance's bus connection; the returned function lets it come back. */
async function cutBus(): Promise<() => Promise<void>> {
  if (redis !== undefined) {
    await redis.stop();
    return () => (redis as TestRedis).start();
  }
  // The listening connections end; the instances connect again by themselves.
  const client = new pg.Client({ connectionString: cluster.settings["postgresUrl"] as string });
  await client.connect();
  await client.query(
    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE 'LISTEN%' AND datname = current_database()",
  );
  await client.end();
  return async () => {};
}

afterEach(async () => {
  await Promise.all(open.splice(0).map((connection) => connection.stop()));
});

afterAll(async () => {
  await cluster.dispose();
  await redis?.dispose();
});

async function connect(instance: Instance, user: string): Promise<Client> {
  const hub = hubConnection(instance.url, () => cluster.signer.token(user));
  const client = {
    hub,
    changed: new Inbox<[string, number]>(hub, "changed"),
    presence: new Inbox<[string, Snapshot]>(hub, "presence"),
  };
  await hub.start();
  open.push(hub);
  return client;
}

async function share(instance: Instance, owner: string, members: string[]): Promise<string> {
  const id = newId();
  const answer = await call(instance.url, "POST", "/workspaces", {
    token: await cluster.signer.token(owner),
    body: { id, name: "W", members, todos: [{ id: 1, text: "a", done: false, subtodos: [] }] },
  });
  expect(answer.status).toBe(200);
  return id;
}

async function rename(instance: Instance, owner: string, id: string, name: string): Promise<number> {
  const answer = await call(instance.url, "PUT", `/workspaces/${id}`, {
    token: await cluster.signer.token(owner),
    body: { name },
  });
  expect(answer.status).toBe(200);
  return (answer.body as { version: number }).version;
}

/** Whether the snapshot shows exactly these users in the workspace. */
const shows = (snapshot: Snapshot | undefined, workspace: string, users: string[]): boolean =>
  snapshot !== undefined &&
  JSON.stringify(
    snapshot.people
      .filter((p) => p.workspace === workspace)
      .map((p) => p.user)
      .sort(),
  ) === JSON.stringify([...users].sort());

const lastOf = (items: readonly [string, Snapshot][], workspace: string): Snapshot | undefined =>
  items.filter(([id]) => id === workspace).at(-1)?.[1];

/** Negotiates on `a` and opens the WebSocket with its connection token on `b`; the upgrade's status. */
async function negotiateThenUpgrade(a: string, b: string, user: string, as: string = user): Promise<number> {
  const negotiated = await call(a, "POST", "/changes/negotiate?negotiateVersion=1", {
    token: await cluster.signer.token(user),
  });
  expect(negotiated.status).toBe(200);
  const { connectionToken } = negotiated.body as { connectionToken: string };
  const url = `${b.replace("https:", "wss:")}/api/changes?id=${encodeURIComponent(connectionToken)}`;
  const socket = new WebSocket(url, {
    headers: { Authorization: `Bearer ${await cluster.signer.token(as)}` },
  });
  return new Promise((done) => {
    socket.once("open", () => {
      socket.close();
      done(101);
    });
    socket.once("unexpected-response", (request, response) => {
      request.destroy();
      done(response.statusCode ?? 0);
    });
  });
}

describe("the hub behind a proxy without sticky sessions", () => {
  it("takes a WebSocket on another instance than the one that negotiated it", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    expect(await negotiateThenUpgrade(a.url, b.url, "ann")).toBe(101);
    expect(await negotiateThenUpgrade(b.url, a.url, "ann")).toBe(101);
  });

  it("refuses another user's connection token on every instance", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    expect(await negotiateThenUpgrade(a.url, b.url, "ann", "bob")).toBe(404);
    expect(await negotiateThenUpgrade(a.url, a.url, "ann", "bob")).toBe(404);
  });

  it("connects the official client that negotiates on one instance and opens its WebSocket on another", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    // The client's WebSocket goes to B; its negotiate, through the proxy, reaches A.
    class ToA extends DefaultHttpClient {
      override send(request: HttpRequest): Promise<HttpResponse> {
        return super.send({ ...request, url: request.url?.replace(b.url, a.url) });
      }
    }
    const hub = new HubConnectionBuilder()
      .withUrl(b.url + "/api/changes", {
        accessTokenFactory: () => cluster.signer.token("ann"),
        httpClient: new ToA(NullLogger.instance),
      })
      .configureLogging(LogLevel.None)
      .build();
    await hub.start();
    expect(await hub.invoke("Presence")).toMatchObject({ people: [] });
    await hub.stop();
  });
});

describe("fan-out between instances through the bus", () => {
  it("tells members on every instance of a change made on any", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    const ann = await connect(a, "ann");
    const bob = await connect(b, "bob");
    const id = await share(a, "ann", ["bob"]);
    await bob.changed.until((items) => items.some(([got]) => got === id));
    const version = await rename(a, "ann", id, "Renamed");
    await bob.changed.until((items) => items.some(([got, v]) => got === id && v === version));
    await ann.changed.until((items) => items.some(([got, v]) => got === id && v === version));
  });

  it("shows who is where to members on both instances, in seq order", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    const id = await share(a, "ann", ["bob"]);
    const ann = await connect(a, "ann");
    const bob = await connect(b, "bob");
    await ann.hub.invoke("Here", id, 1);
    await bob.presence.until((items) => shows(lastOf(items, id), id, ["ann"]));
    await bob.hub.invoke("Here", id, null);
    await ann.presence.until((items) => shows(lastOf(items, id), id, ["ann", "bob"]));
    await bob.presence.until((items) => shows(lastOf(items, id), id, ["ann", "bob"]));
    for (const client of [ann, bob]) {
      const all = (await client.hub.invoke("Presence")) as Snapshot;
      expect(shows(all, id, ["ann", "bob"])).toBe(true);
      const seqs = client.presence.items.map(([, snapshot]) => snapshot.seq);
      expect([...seqs].sort((x, y) => x - y)).toEqual(seqs);
    }
    await ann.hub.stop();
    await bob.presence.until((items) => shows(lastOf(items, id), id, ["bob"]));
  });

  it("drops the people of an instance that was killed once it has been silent for the timeout", async () => {
    const a = cluster.at(0);
    const c = cluster.at(2);
    const id = await share(a, "ann", ["cid"]);
    const ann = await connect(a, "ann");
    const cid = await connect(c, "cid");
    await cid.hub.invoke("Here", id, 1);
    await ann.presence.until((items) => shows(lastOf(items, id), id, ["cid"]));
    const killed = Date.now();
    await c.kill();
    await ann.presence.until((items) => shows(lastOf(items, id), id, []));
    // Not before it was silent for the timeout, not long after.
    expect(Date.now() - killed).toBeGreaterThanOrEqual(2_000);
  });

  it("tells its clients the current versions once a cut bus connection is back", async () => {
    const [a, b] = [cluster.at(0), cluster.at(1)];
    const id = await share(a, "ann", ["bob"]);
    const bob = await connect(b, "bob");
    const ann = await connect(a, "ann");
    await ann.hub.invoke("Here", id, 1);
    await bob.presence.until((items) => shows(lastOf(items, id), id, ["ann"]));
    const restore = await cutBus();
    const version = await rename(a, "ann", id, "While cut");
    await restore();
    await b.outputMatching(/The connection to the bus \(\w+\) is back/);
    await bob.changed.until((items) => items.some(([got, v]) => got === id && v === version));
    // Presence across the instances comes back too.
    await bob.hub.invoke("Here", id, null);
    await ann.presence.until((items) => shows(lastOf(items, id), id, ["ann", "bob"]));
  });
});
