// GET /api/state: the directory sorted by name and the caller's workspaces, with an ETag that changes
// with any of them; asked again with it, the unchanged answer comes without a body.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
const tokens: Record<string, string> = {};

beforeAll(async () => {
  server = await startServer();
  const names: [string, string][] = [
    ["ann", "Ann"],
    ["bob", "Bob"],
    ["zed", "Aaron"],
  ];
  for (const [user, name] of names) tokens[user] = await server.signer.token(user, { name });
});
afterAll(() => server.dispose());

const state = (user: string, etag?: string) =>
  call(server.url, "GET", "/state", {
    token: tokens[user] as string,
    ...(etag === undefined ? {} : { headers: { "If-None-Match": etag } }),
  });

describe("the state's answer", () => {
  it("is answered 304 while nothing in it changed, and anew when the directory or the workspaces do", async () => {
    const first = await state("ann");
    const etag = first.headers.get("etag") ?? "";
    expect(etag).toMatch(/^".+"$/);
    expect(first.headers.get("cache-control")).toBe("private, no-cache");
    expect(first.body).toEqual({ members: [], people: [{ id: "ann", name: "Ann" }], workspaces: [] });
    expect((await state("ann", etag)).status).toBe(304);

    // Two more people: sorted by name, the caller left out of members (first, between and last).
    await state("bob");
    await state("zed");
    const grown = await state("ann", etag);
    expect(grown.status).toBe(200);
    const people = [
      { id: "zed", name: "Aaron" },
      { id: "ann", name: "Ann" },
      { id: "bob", name: "Bob" },
    ];
    expect(grown.body).toEqual({ members: [people[0], people[2]], people, workspaces: [] });
    expect((await state("zed")).body).toMatchObject({ members: [people[1], people[2]] });
    expect((await state("bob")).body).toMatchObject({ members: [people[0], people[1]] });
    // Another caller's answer has an ETag of its own.
    expect((await state("bob", grown.headers.get("etag") ?? "")).status).toBe(200);

    const id = newId();
    await call(server.url, "POST", "/workspaces", {
      token: tokens["ann"] as string,
      body: { id, name: "W", members: [], todos: [] },
    });
    const shared = await state("ann", grown.headers.get("etag") ?? "");
    expect(shared.status).toBe(200);
    expect(shared.body).toMatchObject({ workspaces: [{ id }] });
  });
});
