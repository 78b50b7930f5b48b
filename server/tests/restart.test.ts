// Durability: what was answered is there after a restart, also after a kill with no clean shutdown, and
// versions never go back.

import { afterAll, describe, expect, it } from "vitest";
import { HubConnectionBuilder, LogLevel } from "@microsoft/signalr";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const servers: TestServer[] = [];
afterAll(async () => {
  for (const server of servers.reverse()) await server.dispose();
});

describe("restart", () => {
  it("keeps versions, contents, members and the directory across a kill and a clean stop", async () => {
    const first = await startServer();
    servers.push(first);
    const ann = await first.signer.token("ann", { name: "Ann" });
    const bob = await first.signer.token("bob", { name: "Bob" });
    await call(first.url, "GET", "/state", { token: bob });
    const id = newId();
    await call(first.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "Kept", members: ["bob"], todos: [] },
    });
    // Many quick batches land in shared commits; every one that was answered must survive the kill.
    const answers = await Promise.all(
      Array.from({ length: 40 }, (_, n) =>
        call(first.url, "POST", `/workspaces/${id}/ops`, {
          token: n % 2 === 0 ? ann : bob,
          body: {
            ops: [
              { type: "put", id: n + 1, parentId: null, new: true, fields: { text: `t${n}`, done: false } },
            ],
          },
        }),
      ),
    );
    expect(answers.every((answer) => answer.status === 200)).toBe(true);
    const before = await call(first.url, "GET", `/workspaces/${id}`, { token: ann });
    const version = (before.body as { version: number }).version;
    expect(version).toBe(Math.max(...answers.map((answer) => (answer.body as { version: number }).version)));
    await first.kill();

    const second = await first.restart();
    servers.push(second);
    const after = await call(second.url, "GET", `/workspaces/${id}`, { token: ann });
    expect(after.body).toEqual(before.body);
    expect((after.body as { todos: unknown[] }).todos).toHaveLength(40);
    const state = await call(second.url, "GET", "/state", { token: ann });
    expect(state.body).toMatchObject({
      members: [{ id: "bob", name: "Bob" }],
      workspaces: [{ id, version }],
    });

    // A deleted workspace's version is used up: the next workspace starts above it.
    expect((await call(second.url, "DELETE", `/workspaces/${id}`, { token: ann })).status).toBe(204);
    expect(await second.stop()).toBe(0);
    const third = await second.restart();
    servers.push(third);
    const again = await call(third.url, "POST", "/workspaces", {
      token: ann,
      body: { id: newId(), name: "Again", members: [], todos: [] },
    });
    expect((again.body as { version: number }).version).toBeGreaterThan(version + 1);
    // Three whole server starts, one after another: the budget of three tests.
  }, 60_000);

  it("tells hub clients on a clean stop that they may reconnect", async () => {
    const server = await startServer();
    servers.push(server);
    const token = await server.signer.token("ann");
    const hub = new HubConnectionBuilder()
      .withUrl(server.url + "/api/changes", { accessTokenFactory: () => token })
      .withAutomaticReconnect([60_000])
      .configureLogging(LogLevel.None)
      .build();
    await hub.start();
    const reconnecting = new Promise<void>((resolve) => hub.onreconnecting(() => resolve()));
    let closed = false;
    hub.onclose(() => (closed = true));
    expect(await server.stop()).toBe(0);
    await reconnecting;
    expect(closed).toBe(false);
    await hub.stop();
  });
});
