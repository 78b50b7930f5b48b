// Bad input: every refusal is a JSON error with the right status, and nothing reaches storage.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
let token: string;
let id: string;
let stored: unknown;

const todo = (n: number, extra: Record<string, unknown> = {}) => ({
  id: n,
  text: `t${n}`,
  done: false,
  subtodos: [],
  ...extra,
});
const put = (extra: Record<string, unknown> = {}) => ({
  type: "put",
  id: 1,
  parentId: null,
  fields: { text: "x" },
  ...extra,
});
const nested = (depth: number): unknown => {
  let tree: Record<string, unknown> = todo(depth);
  for (let level = depth - 1; level > 0; level -= 1) tree = todo(level, { subtodos: [tree] });
  return [tree];
};
const chain = (count: number, fields: Record<string, unknown> = { text: "", done: false }) =>
  Array.from({ length: count }, (_, n) => ({
    type: "put",
    id: n + 2,
    parentId: n === 0 ? null : n + 1,
    new: true,
    fields,
  }));

beforeAll(async () => {
  server = await startServer({ settings: { maxBodyBytes: 256 * 1024 } });
  token = await server.signer.token("ann");
  id = newId();
  const made = await call(server.url, "POST", "/workspaces", {
    token,
    body: { id, name: "W", members: [], todos: [todo(1)] },
  });
  expect(made.status).toBe(200);
  stored = made.body;
});

afterAll(() => server.dispose());

interface Bad {
  readonly name: string;
  readonly status: number;
  readonly body?: unknown;
  readonly raw?: string;
  readonly contentType?: string;
}

// The sync engine keeps a batch that is not answered 400 and sends it again with every later flush, so
// a batch refused for its size must be a 400 too, or the workspace would never sync again.
const badOps: Bad[] = [
  { name: "not JSON", status: 400, raw: "{ops:" },
  { name: "an array body", status: 400, body: [] },
  { name: "no ops", status: 400, body: {} },
  { name: "an unknown field", status: 400, body: { ops: [], extra: 1 } },
  { name: "ops not a list", status: 400, body: { ops: {} } },
  { name: "an unknown op type", status: 400, body: { ops: [{ type: "move", id: 1 }] } },
  { name: "an id that is a text", status: 400, body: { ops: [put({ id: "1" })] } },
  { name: "an id past the safe integers", status: 400, body: { ops: [put({ id: 2 ** 53 })] } },
  { name: "a fractional id", status: 400, body: { ops: [put({ id: 1.5 })] } },
  { name: "an unknown put field", status: 400, body: { ops: [put({ fields: { colour: "red" } })] } },
  { name: "an unknown op property", status: 400, body: { ops: [put({ sneaky: true })] } },
  { name: "done as a text", status: 400, body: { ops: [put({ fields: { done: "yes" } })] } },
  { name: "a priority of 7", status: 400, body: { ops: [put({ fields: { priority: 7 } })] } },
  { name: "an unknown repeat rule", status: 400, body: { ops: [put({ fields: { recur: "hourly" } })] } },
  { name: "a __proto__ key", status: 400, raw: '{"ops":[],"__proto__":{"polluted":true}}' },
  { name: "a text body type", status: 415, raw: '{"ops":[]}', contentType: "text/plain" },
  {
    name: "a body over the size cap",
    status: 400,
    raw: JSON.stringify({ ops: [put({ fields: { text: "x".repeat(300_000) } })] }),
  },
  {
    name: "more operations than a batch may hold",
    status: 400,
    body: { ops: Array.from({ length: 10_001 }, () => ({ type: "delete", id: 9 })) },
  },
  { name: "a batch that nests to-dos past the depth cap", status: 400, body: { ops: chain(80) } },
  // Too deep to write out as JSON: the shape is measured before the tree is.
  {
    name: "a batch that nests to-dos thousands of levels deep",
    status: 400,
    body: { ops: chain(3_500, {}) },
  },
  {
    name: "a text over the cap",
    status: 400,
    body: { ops: [put({ fields: { text: "x".repeat(20_001) } })] },
  },
];

const badCreates: Bad[] = [
  { name: "an id that is no UUID", status: 400, body: { id: "ws-1", name: "W", members: [], todos: [] } },
  {
    name: "an upper-case UUID",
    status: 400,
    body: { id: newId().toUpperCase(), name: "W", members: [], todos: [] },
  },
  { name: "no name", status: 400, body: { id: newId(), members: [], todos: [] } },
  { name: "a blank name", status: 400, body: { id: newId(), name: "  ", members: [], todos: [] } },
  {
    name: "a name over the cap",
    status: 413,
    body: { id: newId(), name: "n".repeat(201), members: [], todos: [] },
  },
  {
    name: "a colour that is no colour",
    status: 400,
    body: { id: newId(), name: "W", color: "url(x)", members: [], todos: [] },
  },
  { name: "members not a list", status: 400, body: { id: newId(), name: "W", members: "bob", todos: [] } },
  {
    name: "a member id that is a number",
    status: 400,
    body: { id: newId(), name: "W", members: [7], todos: [] },
  },
  {
    name: "too many members",
    status: 413,
    body: { id: newId(), name: "W", members: Array.from({ length: 501 }, (_, n) => `u${n}`), todos: [] },
  },
  {
    name: "an unknown field",
    status: 400,
    body: { id: newId(), name: "W", members: [], todos: [], owner: "me" },
  },
  {
    name: "a to-do without text",
    status: 400,
    body: { id: newId(), name: "W", members: [], todos: [{ id: 1, done: false, subtodos: [] }] },
  },
  {
    name: "a to-do id used twice",
    status: 400,
    body: { id: newId(), name: "W", members: [], todos: [todo(1), todo(1)] },
  },
  {
    name: "to-dos nested past the cap",
    status: 413,
    body: { id: newId(), name: "W", members: [], todos: nested(70) },
  },
];

const badOthers: (Bad & { method: string; path: () => string })[] = [
  {
    name: "rename without a name",
    status: 400,
    method: "PUT",
    path: () => `/workspaces/${id}`,
    body: { color: null },
  },
  {
    name: "rename with a number colour",
    status: 400,
    method: "PUT",
    path: () => `/workspaces/${id}`,
    body: { name: "W", color: 5 },
  },
  {
    name: "members as an object",
    status: 400,
    method: "PUT",
    path: () => `/workspaces/${id}/members`,
    body: { members: { bob: true } },
  },
  { name: "a path id that is no UUID", status: 400, method: "GET", path: () => "/workspaces/not-a-uuid" },
  { name: "an id with a slash", status: 404, method: "GET", path: () => `/workspaces/${id}/..%2F..` },
];

async function send(method: string, path: string, bad: Bad) {
  return call(server.url, method, path, {
    token,
    ...(bad.raw === undefined ? { body: bad.body } : { rawBody: bad.raw }),
    ...(bad.contentType === undefined ? {} : { headers: { "Content-Type": bad.contentType } }),
  });
}

describe("malformed bodies", () => {
  const all = [
    ...badOps.map((bad) => ({ ...bad, method: "POST", path: () => `/workspaces/${id}/ops`, what: "ops" })),
    ...badCreates.map((bad) => ({ ...bad, method: "POST", path: () => "/workspaces", what: "create" })),
    ...badOthers.map((bad) => ({ ...bad, what: "other" })),
  ];
  for (const bad of all) {
    it(`${bad.what}: ${bad.name} → ${bad.status}`, async () => {
      const answer = await send(bad.method, bad.path(), bad);
      expect(answer.status).toBe(bad.status);
      expect(answer.headers.get("content-type")).toMatch(/^application\/json/);
      expect(answer.body).toEqual({ error: expect.any(String) });
      expect((answer.body as { error: string }).error.length).toBeGreaterThan(3);
    });
  }

  it("stored nothing of any refused body", async () => {
    const after = await call(server.url, "GET", `/workspaces/${id}`, { token });
    expect(after.body).toEqual(stored);
    const state = await call(server.url, "GET", "/state", { token });
    expect((state.body as { workspaces: unknown[] }).workspaces).toEqual([
      { id, version: (stored as { version: number }).version },
    ]);
  });

  it("is still up and serving after all of them", async () => {
    expect((await call(server.url, "GET", "/config")).status).toBe(200);
  });
});
