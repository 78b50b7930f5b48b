// Several instances on one database behind no sticky proxy: a client's calls and its hub connection
// may each reach any instance.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { DefaultHttpClient, HubConnectionBuilder, LogLevel, NullLogger } from "@microsoft/signalr";
import type { HttpRequest, HttpResponse } from "@microsoft/signalr";
import { call } from "./support/client.ts";
import { startCluster } from "./support/instances.ts";
import type { Cluster } from "./support/instances.ts";

let cluster: Cluster;

beforeAll(async () => {
  cluster = await startCluster(2);
});

afterAll(() => cluster.dispose());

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
