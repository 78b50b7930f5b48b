// Two instances of the server on one database, as a deployment behind a proxy runs them: each builds on
// what the other wrote, whatever it read before, and both answer the same directory with the same ETag.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startCluster } from "./support/cluster.ts";
import type { Cluster, Instance } from "./support/cluster.ts";

interface Snapshot {
  version: number;
  todos: { id: number; text: string }[];
}

let cluster: Cluster;
let a: Instance;
let b: Instance;
const tokens: Record<string, string> = {};
beforeAll(async () => {
  cluster = await startCluster(2);
  [a, b] = [cluster.at(0), cluster.at(1)];
  for (const user of ["ann", "bob", "cat"]) tokens[user] = await cluster.signer.token(user, { name: user });
});
afterAll(() => cluster?.dispose());

const add = (server: Instance, user: string, id: string, todo: number) =>
  call(server.url, "POST", `/workspaces/${id}/ops`, {
    token: tokens[user] as string,
    body: { ops: [{ type: "put", id: todo, parentId: null, new: true, fields: { text: `t${todo}` } }] },
  });

describe("two instances on one database", () => {
  it("build each batch on the other's last version: versions rise and no edit is lost", async () => {
    const id = newId();
    const made = await call(a.url, "POST", "/workspaces", {
      token: tokens["ann"] as string,
      body: { id, name: "Both", members: ["bob"], todos: [] },
    });
    expect(made.status).toBe(200);
    // Each instance has read the workspace once: both hold it.
    for (const [server, user] of [
      [a, "ann"],
      [b, "bob"],
    ] as const) {
      expect(
        (await call(server.url, "GET", `/workspaces/${id}`, { token: tokens[user] as string })).status,
      ).toBe(200);
    }
    const versions = [(made.body as Snapshot).version];
    const steps: [Instance, string, number][] = [
      [a, "ann", 1],
      [b, "bob", 2],
      [a, "ann", 3],
      [b, "bob", 4],
      [b, "bob", 5],
      [a, "ann", 6],
    ];
    for (const [step, [server, user, todo]] of steps.entries()) {
      const answer = await add(server, user, id, todo);
      expect(answer.status).toBe(200);
      const snapshot = answer.body as Snapshot;
      expect(snapshot.version).toBeGreaterThan(versions.at(-1) as number);
      versions.push(snapshot.version);
      // Every edit so far, whichever instance took it.
      expect(snapshot.todos.map((entry) => entry.id)).toEqual(steps.slice(0, step + 1).map(([, , n]) => n));
    }
    for (const [server, user] of [
      [a, "ann"],
      [b, "bob"],
    ] as const) {
      const read = await call(server.url, "GET", `/workspaces/${id}`, { token: tokens[user] as string });
      expect(read.body).toMatchObject({
        version: versions.at(-1),
        todos: steps.map(([, , todo]) => ({ id: todo })),
      });
    }
  });

  it("refuse a member removed through the other instance, and a deleted workspace's id for good", async () => {
    const id = newId();
    await call(a.url, "POST", "/workspaces", {
      token: tokens["ann"] as string,
      body: { id, name: "Shared", members: ["bob"], todos: [] },
    });
    expect((await add(b, "bob", id, 1)).status).toBe(200);
    const set = await call(a.url, "PUT", `/workspaces/${id}/members`, {
      token: tokens["ann"] as string,
      body: { members: [] },
    });
    expect(set.status).toBe(200);
    expect((await add(b, "bob", id, 2)).status).toBe(404);
    expect((await call(b.url, "GET", `/workspaces/${id}`, { token: tokens["bob"] as string })).status).toBe(
      404,
    );
    const last = (set.body as Snapshot).version;
    expect(
      (await call(b.url, "DELETE", `/workspaces/${id}`, { token: tokens["ann"] as string })).status,
    ).toBe(204);
    expect((await add(a, "ann", id, 3)).status).toBe(404);
    const again = await call(a.url, "POST", "/workspaces", {
      token: tokens["ann"] as string,
      body: { id, name: "Again", members: [], todos: [] },
    });
    expect(again.status).toBe(404);
    // The next workspace's version is past the deletion's, which was past the last change.
    const next = await call(b.url, "POST", "/workspaces", {
      token: tokens["ann"] as string,
      body: { id: newId(), name: "Next", members: [], todos: [] },
    });
    expect((next.body as Snapshot).version).toBeGreaterThan(last + 1);
  });

  it("answer one directory, with the same ETag, whichever instance a person first called", async () => {
    const dan = await cluster.signer.token("dan", { name: "Dan on A" });
    const eve = await cluster.signer.token("eve", { name: "Eve on B" });
    expect((await call(b.url, "GET", "/state", { token: eve })).status).toBe(200);
    const onA = await call(a.url, "GET", "/state", { token: dan });
    const onB = await call(b.url, "GET", "/state", { token: dan });
    for (const state of [onA, onB]) {
      expect((state.body as { people: { name: string }[] }).people.map((p) => p.name)).toEqual(
        expect.arrayContaining(["Dan on A", "Eve on B"]),
      );
    }
    expect(onB.headers.get("etag")).toBe(onA.headers.get("etag"));
    const unchanged = await call(b.url, "GET", "/state", {
      token: dan,
      headers: { "If-None-Match": onA.headers.get("etag") as string },
    });
    expect(unchanged.status).toBe(304);
  });
});
