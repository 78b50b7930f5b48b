// Every REST call of the contract against the real server, as owner and member see it.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { SIGN_IN, startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
let ann: string;
let bob: string;
let cid: string;

beforeAll(async () => {
  server = await startServer();
  ann = await server.signer.token("ann", { name: "Ann" });
  bob = await server.signer.token("bob", { name: "Bob" });
  cid = await server.signer.token("cid", { name: "Cid" });
  // Everyone calls once, so that the directory knows them.
  for (const token of [ann, bob, cid])
    expect((await call(server.url, "GET", "/state", { token })).status).toBe(200);
});

afterAll(() => server.dispose());

const todo = (id: number, text: string, subtodos: unknown[] = []) => ({ id, text, done: false, subtodos });

describe("REST", () => {
  it("answers the sign-in settings without a token", async () => {
    const answer = await call(server.url, "GET", "/config");
    expect(answer).toMatchObject({ status: 200, body: SIGN_IN });
  });

  it("lists the directory: members to share with and everybody's names", async () => {
    const answer = await call(server.url, "GET", "/state", { token: ann });
    expect(answer.status).toBe(200);
    expect(answer.body).toEqual({
      members: [
        { id: "bob", name: "Bob" },
        { id: "cid", name: "Cid" },
      ],
      people: [
        { id: "ann", name: "Ann" },
        { id: "bob", name: "Bob" },
        { id: "cid", name: "Cid" },
      ],
      workspaces: [],
    });
  });

  it("runs a workspace's whole life: create, read, ops, rename, members, leave, delete", async () => {
    const id = newId();
    const created = await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: {
        id,
        name: "Home",
        color: "#ff8800",
        members: ["bob"],
        todos: [todo(1, "Milk", [todo(2, "Oat")])],
      },
    });
    expect(created.status).toBe(200);
    expect(created.body).toMatchObject({
      id,
      name: "Home",
      color: "#ff8800",
      owner: "ann",
      members: ["ann", "bob"],
    });
    const v1 = (created.body as { version: number }).version;
    expect(v1).toBeGreaterThan(0);

    const read = await call(server.url, "GET", `/workspaces/${id}`, { token: bob });
    expect(read.body).toEqual(created.body);

    const state = await call(server.url, "GET", "/state", { token: bob });
    expect((state.body as { workspaces: unknown[] }).workspaces).toEqual([{ id, version: v1 }]);

    const ops = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: bob,
      body: {
        ops: [
          { type: "put", id: 3, parentId: null, new: true, fields: { text: "Bread", done: false } },
          { type: "put", id: 1, parentId: null, fields: { done: true, tags: ["shop"] } },
          { type: "order", parentId: null, ids: [3, 1] },
          { type: "delete", id: 2 },
        ],
      },
    });
    expect(ops.status).toBe(200);
    const afterOps = ops.body as { version: number; todos: unknown };
    expect(afterOps.version).toBeGreaterThan(v1);
    expect(afterOps.todos).toEqual([todo(3, "Bread"), { ...todo(1, "Milk"), done: true, tags: ["shop"] }]);

    const renamed = await call(server.url, "PUT", `/workspaces/${id}`, {
      token: ann,
      body: { name: "House", color: null },
    });
    expect(renamed.status).toBe(200);
    expect(renamed.body).not.toHaveProperty("color");
    expect(renamed.body).toMatchObject({ name: "House", todos: afterOps.todos });
    expect((renamed.body as { version: number }).version).toBeGreaterThan(afterOps.version);

    const members = await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: ann,
      body: { members: ["bob", "cid"] },
    });
    expect(members.body).toMatchObject({ owner: "ann", members: ["ann", "bob", "cid"] });

    expect((await call(server.url, "POST", `/workspaces/${id}/leave`, { token: cid })).status).toBe(204);
    const afterLeave = await call(server.url, "GET", `/workspaces/${id}`, { token: ann });
    expect(afterLeave.body).toMatchObject({ members: ["ann", "bob"] });
    expect((await call(server.url, "GET", `/workspaces/${id}`, { token: cid })).status).toBe(404);

    expect((await call(server.url, "DELETE", `/workspaces/${id}`, { token: ann })).status).toBe(204);
    expect((await call(server.url, "GET", `/workspaces/${id}`, { token: ann })).status).toBe(404);
    expect((await call(server.url, "GET", `/workspaces/${id}`, { token: bob })).status).toBe(404);
  });

  it("keeps the owner a member whatever the members list says", async () => {
    const id = newId();
    await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "W", members: ["ann", "bob"], todos: [] },
    });
    const members = await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: ann,
      body: { members: [] },
    });
    expect(members.body).toMatchObject({ owner: "ann", members: ["ann"] });
  });

  it("refuses a second workspace with the same id", async () => {
    const id = newId();
    const body = { id, name: "W", members: [], todos: [] };
    expect((await call(server.url, "POST", "/workspaces", { token: ann, body })).status).toBe(200);
    const again = await call(server.url, "POST", "/workspaces", { token: ann, body });
    expect(again).toMatchObject({ status: 409, body: { error: expect.any(String) } });
  });

  it("answers an empty batch with the snapshot as it is", async () => {
    const id = newId();
    const created = await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "W", members: [], todos: [] },
    });
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, { token: ann, body: { ops: [] } });
    expect(answer.body).toEqual(created.body);
  });

  it("applies a batch in order, skipping what does not fit, and still counts it as a change", async () => {
    const id = newId();
    const created = await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "W", members: [], todos: [todo(1, "a")] },
    });
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: ann,
      body: {
        ops: [
          { type: "delete", id: 1 },
          { type: "put", id: 1, parentId: null, fields: { text: "gone" } },
          { type: "put", id: 5, parentId: 99, new: true, fields: { text: "orphan", done: false } },
        ],
      },
    });
    expect(answer.body).toMatchObject({ todos: [] });
    expect((answer.body as { version: number }).version).toBeGreaterThan(
      (created.body as { version: number }).version,
    );
  });
});
