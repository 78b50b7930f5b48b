// A deleted workspace's id is never used again, and an id that is taken tells only the workspace's members
// so: anyone else is answered as for any workspace they are not in.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
const tokens: Record<string, string> = {};
const GONE = { error: "This workspace doesn't exist or isn't shared with you." };

beforeAll(async () => {
  server = await startServer();
  for (const user of ["ann", "bob", "cid"]) tokens[user] = await server.signer.token(user);
});
afterAll(() => server.dispose());

const create = (user: string, id: string, members: string[] = []) =>
  call(server.url, "POST", "/workspaces", {
    token: tokens[user] as string,
    body: { id, name: `${user}'s`, members, todos: [{ id: 1, text: user, done: false, subtodos: [] }] },
  });

describe("workspace ids", () => {
  it("never makes a deleted workspace again, not even after a restart", async () => {
    const id = newId();
    expect((await create("ann", id, ["bob"])).status).toBe(200);
    expect((await call(server.url, "DELETE", `/workspaces/${id}`, { token: tokens["ann"] })).status).toBe(
      204,
    );
    for (const user of ["bob", "ann", "cid"])
      expect(await create(user, id, ["ann"])).toMatchObject({ status: 404, body: GONE });
    await server.stop();
    server = await server.restart();
    expect(await create("bob", id, ["ann"])).toMatchObject({ status: 404, body: GONE });
    // The old members find it gone, and nobody's workspace in its place.
    for (const user of ["ann", "bob"]) {
      expect((await call(server.url, "GET", `/workspaces/${id}`, { token: tokens[user] })).status).toBe(404);
      const state = await call(server.url, "GET", "/state", { token: tokens[user] });
      expect((state.body as { workspaces: { id: string }[] }).workspaces.map((w) => w.id)).not.toContain(id);
    }
  });

  it("answers a taken id 409 to a member and, to anyone else, as an id they may not see", async () => {
    const id = newId();
    expect((await create("ann", id, ["bob"])).status).toBe(200);
    expect((await create("bob", id)).status).toBe(409);
    const taken = await create("cid", id);
    const unknown = await call(server.url, "GET", `/workspaces/${newId()}`, { token: tokens["cid"] });
    expect(taken).toMatchObject({ status: unknown.status, body: unknown.body });
    expect((await call(server.url, "GET", `/workspaces/${id}`, { token: tokens["ann"] })).body).toMatchObject(
      {
        owner: "ann",
        todos: [{ id: 1, text: "ann" }],
      },
    );
  });
});
