// The hub, driven by the official SignalR client (and by a bare WebSocket where the client would hide
// what the server sends).

import { HubConnectionBuilder, HubConnectionState, LogLevel } from "@microsoft/signalr";
import type { HubConnection } from "@microsoft/signalr";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { Inbox, call, hubConnection, newId } from "./support/client.ts";
import { ORIGIN, startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

interface Snapshot {
  seq: number;
  people: { user: string; workspace: string; todo: number | null }[];
}

let server: TestServer;
const tokens: Record<string, string> = {};
const open: HubConnection[] = [];

beforeAll(async () => {
  // Every move its own snapshot, so that each shows.
  server = await startServer({
    settings: { keepAliveSeconds: 1, clientTimeoutSeconds: 3, presenceIntervalMs: 0 },
  });
  for (const user of ["ann", "bob", "cid", "dan"]) tokens[user] = await server.signer.token(user);
});

afterEach(async () => {
  await Promise.all(open.splice(0).map((connection) => connection.stop()));
});

afterAll(() => server.dispose());

async function connect(user: string): Promise<{
  hub: HubConnection;
  changed: Inbox<[string, number]>;
  presence: Inbox<[string, Snapshot]>;
}> {
  const hub = hubConnection(server.url, () => tokens[user] as string);
  const changed = new Inbox<[string, number]>(hub, "changed");
  const presence = new Inbox<[string, Snapshot]>(hub, "presence");
  await hub.start();
  open.push(hub);
  return { hub, changed, presence };
}

async function share(owner: string, members: string[]): Promise<string> {
  const id = newId();
  const answer = await call(server.url, "POST", "/workspaces", {
    token: tokens[owner] as string,
    body: { id, name: "W", members, todos: [{ id: 1, text: "a", done: false, subtodos: [] }] },
  });
  expect(answer.status).toBe(200);
  return id;
}

/** A bare WebSocket to the hub after negotiating, with every record it receives. */
async function rawClient(
  user: string,
  headers: Record<string, string> = {},
  token: string = tokens[user] as string,
) {
  const negotiated = await call(server.url, "POST", "/changes/negotiate?negotiateVersion=1", { token });
  const { connectionToken } = negotiated.body as { connectionToken: string };
  const url = `${server.url.replace("https:", "wss:")}/api/changes?id=${encodeURIComponent(connectionToken)}`;
  const socket = new WebSocket(url, {
    headers: { Authorization: `Bearer ${token}`, ...headers },
  });
  const records: unknown[] = [];
  let waiters: (() => void)[] = [];
  socket.on("message", (data: Buffer) => {
    for (const part of data.toString().split("\u001e")) if (part !== "") records.push(JSON.parse(part));
    waiters.forEach((wake) => wake());
  });
  const closed = new Promise<number>((done) => socket.on("close", (code) => done(code)));
  await new Promise<void>((done, fail) => {
    socket.once("open", () => done());
    socket.once("error", fail);
  });
  const until = (test: (records: unknown[]) => boolean) =>
    new Promise<unknown[]>((done) => {
      const check = () => {
        if (!test(records)) return;
        waiters = waiters.filter((wake) => wake !== check);
        done(records);
      };
      waiters.push(check);
      check();
    });
  return { socket, records, until, closed };
}

describe("hub: changed", () => {
  it("tells every member's connections, and nobody else, the version of an accepted batch", async () => {
    const id = await share("ann", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    const bobAgain = await connect("bob");
    const cid = await connect("cid");
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: tokens["bob"] as string,
      body: { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "b" } }] },
    });
    expect(answer.status).toBe(200);
    await ann.changed.until((items) => items.length === 1);
    await bob.changed.until((items) => items.length === 1);
    await bobAgain.changed.until((items) => items.length === 1);
    // The version is the answer's: the sender holds it already and need not pull it again.
    const { version } = answer.body as { version: number };
    for (const member of [ann, bob, bobAgain]) expect(member.changed.items).toEqual([[id, version]]);
    // The outsider's connection heard nothing: it gets a later change of its own workspace first.
    const own = await share("cid", []);
    await cid.changed.until((items) => items.length > 0);
    expect(cid.changed.items).toEqual([[own, expect.any(Number)]]);
  });

  it("tells removed members too, so they find the workspace gone", async () => {
    const id = await share("ann", ["bob", "cid"]);
    const bob = await connect("bob");
    const cid = await connect("cid");
    const members = await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: tokens["ann"] as string,
      body: { members: ["bob"] },
    });
    const { version } = members.body as { version: number };
    await cid.changed.until((items) => items.length === 1);
    expect(cid.changed.items).toEqual([[id, version]]);
    await call(server.url, "DELETE", `/workspaces/${id}`, { token: tokens["ann"] as string });
    await bob.changed.until((items) => items.length === 2);
    // A delete takes a version of its own, later than every change before it.
    expect(bob.changed.items).toEqual([
      [id, version],
      [id, expect.any(Number)],
    ]);
    expect(bob.changed.items[1]?.[1]).toBeGreaterThan(version);
    expect(
      (await call(server.url, "GET", `/workspaces/${id}`, { token: tokens["bob"] as string })).status,
    ).toBe(404);
  });

  it("is not sent for a refused batch", async () => {
    const id = await share("ann", ["bob"]);
    const bob = await connect("bob");
    const refused = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: tokens["ann"] as string,
      body: { ops: [{ type: "nope" }] },
    });
    expect(refused.status).toBe(400);
    const renamed = await call(server.url, "PUT", `/workspaces/${id}`, {
      token: tokens["ann"] as string,
      body: { name: "Next", color: null },
    });
    await bob.changed.until((items) => items.length > 0);
    expect(bob.changed.items).toEqual([[id, (renamed.body as { version: number }).version]]);
  });
});

describe("hub: token expiry", () => {
  // Tokens are accepted until 30 s of clock tolerance past their expiry: these have 2 to 3 s left.
  const expiring = (user: string) => server.signer.token(user, { expiresIn: -27 });

  it("ends a connection when its token stops being accepted; the client comes back with a fresh one", async () => {
    const id = await share("ann", ["bob"]);
    const short = await expiring("bob");
    // The short token until the server has ended its connection, then a fresh one.
    let ended = false;
    const hub = new HubConnectionBuilder()
      .withUrl(`${server.url}/api/changes`, {
        accessTokenFactory: () => (ended ? (tokens["bob"] as string) : short),
        withCredentials: false,
      })
      .withAutomaticReconnect([0])
      .configureLogging(LogLevel.None)
      .build();
    const changed = new Inbox<[string, number]>(hub, "changed");
    const reconnecting = new Promise<void>((done) => hub.onreconnecting(() => ((ended = true), done())));
    const reconnected = new Promise<void>((done) => hub.onreconnected(() => done()));
    await hub.start();
    open.push(hub);
    await reconnecting;
    await reconnected;
    // The new connection is the one that hears changes now.
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: tokens["ann"] as string,
      body: { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "b" } }] },
    });
    await changed.until((items) => items.length === 1);
    expect(changed.items).toEqual([[id, (answer.body as { version: number }).version]]);
  });

  it("closes with a close record that allows reconnecting", async () => {
    const raw = await rawClient("cid", {}, await expiring("cid"));
    raw.socket.send(JSON.stringify({ protocol: "json", version: 1 }) + "\u001e");
    expect(await raw.closed).toBe(1000);
    expect(raw.records).toContainEqual({
      type: 7,
      error: "The access token has expired; connect again with a new one.",
      allowReconnect: true,
    });
  });
});

describe("hub: presence", () => {
  it("sends snapshots in seq order to the members as people move, and answers Presence", async () => {
    const id = await share("ann", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    await ann.hub.invoke("Here", id, 1);
    await ann.hub.invoke("Here", id, null);
    await bob.hub.invoke("Here", id, 1);
    const seen = await ann.presence.until((items) => items.length === 3);
    const seqs = seen.map(([, snapshot]) => snapshot.seq);
    expect([...seqs].sort((a, b) => a - b)).toEqual(seqs);
    expect(new Set(seqs).size).toBe(3);
    expect(seen.map(([workspace, snapshot]) => [workspace, snapshot.people])).toEqual([
      [id, [{ user: "ann", workspace: id, todo: 1 }]],
      [id, [{ user: "ann", workspace: id, todo: null }]],
      [
        id,
        [
          { user: "ann", workspace: id, todo: null },
          { user: "bob", workspace: id, todo: 1 },
        ],
      ],
    ]);
    const all = (await bob.hub.invoke("Presence")) as Snapshot;
    expect(all.seq).toBeGreaterThanOrEqual(seqs[2] as number);
    expect(all.people).toEqual((seen[2] as [string, Snapshot])[1].people);
  });

  it("takes Here without an invocation id and answers nothing for it", async () => {
    const id = await share("ann", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    await ann.hub.send("Here", id, 7);
    // Bob may first hear of the last case's workspaces, which he is also a member of, as its people leave.
    const seen = await bob.presence.until((items) => items.some(([workspace]) => workspace === id));
    const here = seen.filter(([workspace]) => workspace === id);
    expect(here.map(([, snapshot]) => snapshot.people)).toEqual([[{ user: "ann", workspace: id, todo: 7 }]]);
  });

  it("drops a closed connection from its workspace's presence", async () => {
    const id = await share("ann", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    await ann.hub.invoke("Here", id, 3);
    await bob.presence.until((items) => items.length === 1);
    await ann.hub.stop();
    const seen = await bob.presence.until((items) => items.length === 2);
    expect(seen[1]?.[1].people).toEqual([]);
    expect(seen[1]?.[1].seq).toBeGreaterThan(seen[0]?.[1].seq as number);
  });

  it("drops a removed member from presence, and keeps them out of it", async () => {
    const id = await share("ann", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    await bob.hub.invoke("Here", id, 1);
    await ann.presence.until((items) => items.length === 1);
    await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: tokens["ann"] as string,
      body: { members: [] },
    });
    const seen = await ann.presence.until((items) => items.length === 2);
    expect(seen[1]?.[1].people).toEqual([]);
    await expect(bob.hub.invoke("Here", id, 2)).rejects.toThrow(/isn't shared with you/);
  });

  it("tells a member added later who is already there", async () => {
    const id = await share("ann", ["bob"]);
    const bob = await connect("bob");
    const cid = await connect("cid");
    await bob.hub.invoke("Here", id, 1);
    await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: tokens["ann"] as string,
      body: { members: ["bob", "cid"] },
    });
    const [[workspace, snapshot]] = (await cid.presence.until((items) => items.length === 1)) as [
      [string, Snapshot],
    ];
    expect([workspace, snapshot.people]).toEqual([id, [{ user: "bob", workspace: id, todo: 1 }]]);
  });

  it("takes a refused Here as leaving the place reported before", async () => {
    const here = await share("ann", ["bob"]);
    const gone = await share("cid", ["bob"]);
    const ann = await connect("ann");
    const bob = await connect("bob");
    await bob.hub.invoke("Here", here, 1);
    await ann.presence.until((items) => items.length === 1);
    await call(server.url, "PUT", `/workspaces/${gone}/members`, {
      token: tokens["cid"] as string,
      body: { members: [] },
    });
    await expect(bob.hub.invoke("Here", gone, 2)).rejects.toThrow(/isn't shared with you/);
    const seen = await ann.presence.until((items) => items.length === 2);
    expect(seen[1]).toEqual([here, { seq: expect.any(Number), people: [] }]);
  });

  it("refuses Here for a workspace the caller is not in, and bad arguments", async () => {
    const id = await share("ann", []);
    const dan = await connect("dan");
    await expect(dan.hub.invoke("Here", id, 1)).rejects.toThrow(/isn't shared with you/);
    await expect(dan.hub.invoke("Here", "not-a-uuid", 1)).rejects.toThrow(/UUID/);
    await expect(dan.hub.invoke("Here", null, 1.5)).rejects.toThrow(/whole number/);
    await expect(dan.hub.invoke("Here", null)).rejects.toThrow(/Here takes/);
    await expect(dan.hub.invoke("Nope")).rejects.toThrow(/Unknown hub method/);
    expect(dan.hub.state).toBe(HubConnectionState.Connected);
    expect(await dan.hub.invoke("Here", null, null)).toBeUndefined();
  });
});

describe("hub: protocol", () => {
  it("negotiates version 1 with a connection token, and only WebSockets", async () => {
    const answer = await call(server.url, "POST", "/changes/negotiate?negotiateVersion=1", {
      token: tokens["ann"] as string,
    });
    expect(answer.body).toEqual({
      connectionId: expect.any(String),
      connectionToken: expect.any(String),
      negotiateVersion: 1,
      availableTransports: [{ transport: "WebSockets", transferFormats: ["Text", "Binary"] }],
    });
  });

  it("answers the handshake, takes records split across frames and several in one frame, and pings", async () => {
    const client = await rawClient("ann");
    client.socket.send('{"protocol":"json",');
    client.socket.send(
      '"version":1}\u001e{"type":1,"invocationId":"1","target":"Presence","arguments":[]}\u001e{"type":1,"invocationId":"2",',
    );
    client.socket.send('"target":"Here","arguments":[null,null]}\u001e');
    const records = await client.until((all) => all.length >= 3);
    expect(records.slice(0, 3)).toEqual([
      {},
      { type: 3, invocationId: "1", result: { seq: expect.any(Number), people: [] } },
      { type: 3, invocationId: "2" },
    ]);
    await client.until((all) => all.some((record) => (record as { type?: number }).type === 6));
    client.socket.close();
  });

  it("spreads its pings over the interval instead of sending them all at once", async () => {
    // The hub has 16 windows of the one-second interval; 16 connections, opened one after another, fall
    // into windows of their own.
    const clients = [];
    for (let n = 0; n < 16; n += 1) {
      const client = await rawClient("ann");
      client.socket.send('{"protocol":"json","version":1}\u001e');
      await client.until((all) => all.length >= 1);
      clients.push(client);
    }
    const since = Date.now();
    const firstPing = await Promise.all(
      clients.map(
        (client) =>
          new Promise<number>((done) =>
            client.socket.on("message", (data: Buffer) => {
              if (data.toString().includes('{"type":6}')) done(Date.now() - since);
            }),
          ),
      ),
    );
    // All at once they would fall into one or two windows of 50 ms.
    expect(new Set(firstPing.map((ms) => Math.floor(ms / 50))).size).toBeGreaterThanOrEqual(6);
    for (const client of clients) client.socket.close();
  });

  it("refuses a protocol it does not speak in the handshake", async () => {
    const client = await rawClient("ann");
    client.socket.send('{"protocol":"messagepack","version":1}\u001e');
    const [answer] = await client.until((all) => all.length === 1);
    expect(answer).toEqual({ error: expect.stringContaining("messagepack") });
    await client.closed;
  });

  it("ends the connection with a close message on a protocol error", async () => {
    const client = await rawClient("ann");
    client.socket.send('{"protocol":"json","version":1}\u001e{"type":3,"invocationId":"x"}\u001e');
    const records = await client.until((all) => all.length === 2);
    expect(records[1]).toEqual({ type: 7, error: expect.any(String), allowReconnect: false });
    await client.closed;
  });

  it("closes a connection that goes silent", async () => {
    const client = await rawClient("ann");
    client.socket.send('{"protocol":"json","version":1}\u001e');
    expect(await client.closed).toBeGreaterThan(0);
  });

  it("refuses an unknown connection token, another origin, and a missing token", async () => {
    const wss = server.url.replace("https:", "wss:") + "/api/changes";
    const status = (url: string, headers: Record<string, string>) =>
      new Promise<number>((done) => {
        const socket = new WebSocket(url, { headers });
        socket.on("unexpected-response", (_request, response) => done(response.statusCode ?? 0));
        socket.on("open", () => done(101));
        socket.on("error", () => undefined);
      });
    const bearer = { Authorization: `Bearer ${tokens["ann"] as string}` };
    expect(await status(`${wss}?id=made-up`, bearer)).toBe(404);
    expect(await status(wss, { ...bearer, Origin: "https://evil.example" })).toBe(403);
    expect(await status(wss, { ...bearer, Origin: ORIGIN })).toBe(101);
    expect(await status(wss, {})).toBe(401);
    expect(await status(`${wss}?access_token=${encodeURIComponent(tokens["ann"] as string)}`, {})).toBe(101);
  });

  it("refuses the official client without a valid token", async () => {
    const hub = hubConnection(server.url, () => "not-a-token");
    await expect(hub.start()).rejects.toThrow(/401/);
  });

  it("never writes a token into its log", () => {
    const output = server.output();
    expect(output).toContain('"path":"/api/changes/negotiate"');
    for (const token of Object.values(tokens)) expect(output).not.toContain(token);
    expect(output).not.toContain("access_token");
  });
});
