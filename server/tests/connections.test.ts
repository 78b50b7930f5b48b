// Slow and greedy clients: every stage of a request has a time limit, and one address or one account can
// hold only so many connections and requests; past a cap the client is told, and everyone else served.

import { readFileSync } from "node:fs";
import { request } from "node:https";
import type { ClientRequest } from "node:http";
import { connect as tcpConnect } from "node:net";
import type { Socket } from "node:net";
import { join } from "node:path";
import { connect as tlsConnect } from "node:tls";
import type { HubConnection } from "@microsoft/signalr";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { Inbox, call, hubConnection, newId } from "./support/client.ts";
import { startServer, tlsDir } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const ca = (): Buffer => readFileSync(join(tlsDir(), "ca.crt"));
const portOf = (server: TestServer): number => Number(new URL(server.url).port);
/** Resolves once the socket is closed; what arrives before is read and dropped. */
const closed = (socket: Socket): Promise<void> =>
  new Promise((done) => socket.resume().once("close", () => done()));
const opened = (socket: Socket, event: string): Promise<void> =>
  new Promise((done, fail) => {
    socket.once(event, () => done());
    socket.once("error", fail);
  });

describe("time limits", () => {
  let server: TestServer;
  let token: string;
  beforeAll(async () => {
    server = await startServer({
      settings: {
        host: "127.0.0.1",
        headersTimeoutSeconds: 1,
        requestTimeoutSeconds: 2,
        keepAliveTimeoutSeconds: 1,
        hubHandshakeSeconds: 1,
      },
    });
    token = await server.signer.token("ann");
  });
  afterAll(() => server.dispose());

  const tls = async (): Promise<Socket> => {
    const socket = tlsConnect({ host: "127.0.0.1", port: portOf(server), ca: ca() });
    await opened(socket, "secureConnect");
    return socket;
  };

  // Each stalls at one stage; the server closes it, and the next user is served.
  it.each<[string, () => Promise<Socket>]>([
    ["never finishes the TLS handshake", async () => tcpConnect({ host: "127.0.0.1", port: portOf(server) })],
    [
      "sends its headers a byte now and then",
      async () => {
        const socket = await tls();
        const drip = setInterval(() => socket.write("X"), 200);
        socket.write("GET /api/config HTTP/1.1\r\nHost: localhost\r\nX-Slow: ");
        socket.once("close", () => clearInterval(drip));
        return socket;
      },
    ],
    [
      "announces a body and sends nothing",
      async () => {
        const socket = await tls();
        socket.write(
          `POST /api/workspaces HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer ${token}\r\n` +
            "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{",
        );
        return socket;
      },
    ],
    [
      "keeps its connection idle after an answer",
      async () => {
        const socket = await tls();
        socket.write("GET /api/config HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n");
        await new Promise((done) => socket.once("data", done));
        return socket;
      },
    ],
  ])("a client that %s is closed", async (_name, stall) => {
    const socket = await stall();
    socket.on("error", () => undefined);
    await closed(socket);
    expect((await call(server.url, "GET", "/config")).status).toBe(200);
  });

  it("a hub connection that never sends its handshake is told and closed", async () => {
    const negotiated = await call(server.url, "POST", "/changes/negotiate?negotiateVersion=1", { token });
    const { connectionToken } = negotiated.body as { connectionToken: string };
    const socket = new WebSocket(
      `${server.url.replace("https:", "wss:")}/api/changes?id=${encodeURIComponent(connectionToken)}`,
      { headers: { Authorization: `Bearer ${token}` } },
    );
    const records: string[] = [];
    socket.on("message", (data: Buffer) => records.push(data.toString()));
    await new Promise((done) => socket.once("close", done));
    expect(records).toEqual(['{"error":"The handshake did not come in time."}\u001e']);
  });
});

describe("caps per address and per account", () => {
  // Room for the connections the other cases open from the test's own address.
  const PER_ADDRESS = 16;
  const PER_ACCOUNT = 3;
  const HUBS = 2;
  // Slow enough that the budget cannot refill between two requests however busy the machine is.
  const UPLOAD_PER_SECOND = 2_500;
  const UPLOAD_BURST = 20_000;
  let server: TestServer;
  const tokens: Record<string, string> = {};
  beforeAll(async () => {
    server = await startServer({
      settings: {
        host: "127.0.0.1",
        maxConnectionsPerAddress: PER_ADDRESS,
        maxRequestsPerAccount: PER_ACCOUNT,
        maxHubConnectionsPerAccount: HUBS,
        uploadBytesPerSecond: UPLOAD_PER_SECOND,
        uploadBurstBytes: UPLOAD_BURST,
      },
    });
    for (const user of ["ann", "bob"]) tokens[user] = await server.signer.token(user);
  });
  afterAll(() => server.dispose());

  it("closes an address's connection past its cap at once; other addresses are served", async () => {
    // Another loopback address than the test's own requests come from.
    const from = (): Socket =>
      tlsConnect({
        socket: tcpConnect({ host: "127.0.0.1", port: portOf(server), localAddress: "127.0.0.2" }),
        ca: ca(),
        servername: "localhost",
      });
    const held = Array.from({ length: PER_ADDRESS }, from);
    await Promise.all(held.map((socket) => opened(socket, "secureConnect")));
    const past = from();
    past.on("error", () => undefined);
    await closed(past);
    expect((await call(server.url, "GET", "/config")).status).toBe(200);
    // One closes, and once the server has closed its end too, the address may open one again (a
    // socket destroyed here is closed before the server has heard of it).
    const gone = held.pop() as Socket;
    gone.end();
    await closed(gone);
    const again = from();
    await opened(again, "secureConnect");
    for (const socket of [...held, again]) socket.destroy();
  });

  it("answers an account's request past its cap 429, and the next one once one ends", async () => {
    const id = newId();
    expect(
      (
        await call(server.url, "POST", "/workspaces", {
          token: tokens["ann"],
          body: { id, name: "W", members: [], todos: [] },
        })
      ).status,
    ).toBe(200);
    // Requests in progress: their bodies are still uploading.
    const body = (n: number): string =>
      JSON.stringify({ ops: [{ type: "put", id: n + 1, parentId: null, new: true, fields: {} }] });
    const uploads: ClientRequest[] = [];
    const answers: Promise<number>[] = [];
    for (let n = 0; n < PER_ACCOUNT; n += 1) {
      const upload = request(`${server.url}/api/workspaces/${id}/ops`, {
        method: "POST",
        headers: {
          Authorization: `Bearer ${tokens["ann"]}`,
          "Content-Type": "application/json",
          "Content-Length": String(body(n).length),
        },
      });
      answers.push(
        new Promise((done) =>
          upload.once("response", (response) => {
            response.resume();
            done(response.statusCode ?? 0);
          }),
        ),
      );
      upload.write(body(n).slice(0, 8));
      uploads.push(upload);
    }
    // The server counts each once its headers are in; a request of another account shows they are.
    await call(server.url, "GET", "/state", { token: tokens["bob"] });
    let past = await call(server.url, "GET", "/state", { token: tokens["ann"] });
    for (let n = 0; n < 20 && past.status === 200; n += 1)
      past = await call(server.url, "GET", "/state", { token: tokens["ann"] });
    expect(past).toMatchObject({
      status: 429,
      body: { error: "Too many requests of this account at once; try again in a moment." },
    });
    expect(past.headers.get("retry-after")).toBe("1");
    expect((await call(server.url, "GET", "/state", { token: tokens["bob"] })).status).toBe(200);
    // The uploads finish and are applied: nothing of them is lost.
    uploads.forEach((upload, n) => upload.end(body(n).slice(8)));
    expect(await Promise.all(answers)).toEqual(Array(PER_ACCOUNT).fill(200));
    expect((await call(server.url, "GET", "/state", { token: tokens["ann"] })).status).toBe(200);
  });

  it("refuses an account's hub connection past its cap with words the client reports", async () => {
    const hubs: HubConnection[] = [];
    for (let n = 0; n < HUBS; n += 1) {
      const hub = hubConnection(server.url, () => tokens["ann"] as string);
      await hub.start();
      hubs.push(hub);
    }
    const past = hubConnection(server.url, () => tokens["ann"] as string);
    await expect(past.start()).rejects.toThrow(
      "This account has too many connections to the server open; close some of the program's windows elsewhere.",
    );
    // The ones open still hear changes; one closed makes room for another.
    const changed = new Inbox<[string, number]>(hubs[0] as HubConnection, "changed");
    const id = newId();
    await call(server.url, "POST", "/workspaces", {
      token: tokens["ann"],
      body: { id, name: "W", members: [], todos: [] },
    });
    await changed.until((items) => items.some(([workspace]) => workspace === id));
    await (hubs.pop() as HubConnection).stop();
    const again = hubConnection(server.url, () => tokens["ann"] as string);
    await again.start();
    await Promise.all([...hubs, again].map((hub) => hub.stop()));
  });

  it("answers an account's upload past its budget 429 until it has room again; others go on", async () => {
    const batch = (user: string, text: string) => {
      const id = ids[user] as string;
      const ops = [{ type: "put", id: 1, parentId: null, new: true, fields: { text } }];
      // Two fit the burst at once; the third would need 2.8 s of refill to fit.
      const body = JSON.stringify({ ops }).padEnd(9_000, " ");
      return call(server.url, "POST", `/workspaces/${id}/ops`, {
        token: tokens[user] as string,
        rawBody: body,
      });
    };
    const ids: Record<string, string> = {};
    for (const user of ["ann", "bob"]) {
      ids[user] = newId();
      const body = { id: ids[user], name: "W", members: [], todos: [] };
      expect(
        (await call(server.url, "POST", "/workspaces", { token: tokens[user] as string, body })).status,
      ).toBe(200);
    }
    expect((await batch("ann", "one")).status).toBe(200);
    expect((await batch("ann", "two")).status).toBe(200);
    const refusedAt = performance.now();
    const past = await batch("ann", "three");
    // Its body is read no faster than the budget refills: the sender waits, not the server.
    expect(performance.now() - refusedAt).toBeGreaterThanOrEqual((9_000 / UPLOAD_PER_SECOND) * 1000 - 50);
    expect(past).toMatchObject({
      status: 429,
      body: { error: "This account is sending too much at once; try again in a moment." },
    });
    const wait = Number(past.headers.get("retry-after"));
    expect(wait).toBeGreaterThanOrEqual(1);
    expect((await batch("bob", "bob's")).status).toBe(200);
    // Sent again once the budget has room, as the sync engine does: it arrives.
    await new Promise((done) => setTimeout(done, wait * 1000));
    expect((await batch("ann", "three")).status).toBe(200);
    const after = await call(server.url, "GET", `/workspaces/${ids["ann"]}`, {
      token: tokens["ann"] as string,
    });
    expect(after.body).toMatchObject({ todos: [{ id: 1, text: "three" }] });
  });
});
