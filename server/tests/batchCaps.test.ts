// A batch is held to the tree's caps op by op: a batch that grows the tree past a cap and shrinks it again
// is refused at the op past the cap, cheaply, and leaves the workspace as it was.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
let ann: string;

beforeAll(async () => {
  // Big enough for a workspace near its size cap in one body, and a batch right after it.
  server = await startServer({
    settings: { maxBodyBytes: 9 * 1024 * 1024, uploadBurstBytes: 64 * 1024 * 1024 },
  });
  ann = await server.signer.token("ann");
});
afterAll(() => server.dispose());

interface Op {
  type: "put" | "delete";
  id: number;
  parentId?: number | null;
  new?: true;
  fields?: Record<string, unknown>;
}

const todo = (id: number, text = "t") => ({ id, text, done: false, subtodos: [] });
const made = (id: number, parentId: number | null, text = "x"): Op => ({
  type: "put",
  id,
  parentId,
  new: true,
  fields: { text },
});
const range = (count: number, from = 1): number[] => Array.from({ length: count }, (_, n) => from + n);

/** K puts, each under the one before, then the K deletes deepest first. */
const chain = (k: number): Op[] => [
  ...range(k).map((n) => made(n, n === 1 ? null : n - 1)),
  ...range(k)
    .reverse()
    .map((id): Op => ({ type: "delete", id })),
];

/** K new to-dos at the root, then their deletes. */
const flat = (k: number, text = "x"): Op[] => [
  ...range(k, 100_000).map((id) => made(id, null, text)),
  ...range(k, 100_000).map((id): Op => ({ type: "delete", id })),
];

const todos = (count: number, text = "t"): unknown[] => range(count).map((id) => todo(id, text));
const BIG = "w".repeat(20_000);
const DEPTH = "Sub-to-dos may nest at most 64 levels deep.";
const COUNT = "A workspace may hold at most 10000 to-dos.";
const CHARS = "A workspace may hold at most 8388608 characters of to-dos.";

describe("a batch that passes a cap on its way", () => {
  it.each<[string, number, string, unknown[], Op[]]>([
    ["a chain 65 deep, deleted again", 400, DEPTH, [], chain(65)],
    ["a chain of 2,000, deleted again", 400, DEPTH, [], chain(2_000)],
    ["11 to-dos more than 9,990 hold, deleted again", 400, COUNT, todos(9_990), flat(11)],
    ["20 texts of 20,000 past the size cap, deleted again", 400, CHARS, todos(400, BIG), flat(20, BIG)],
    ["a chain 64 deep, deleted again", 200, "", [], chain(64)],
    ["10 to-dos more than 9,990 hold, deleted again", 200, "", todos(9_990), flat(10)],
  ])("%s: answered %i", async (_name, status, error, tree, ops) => {
    const id = newId();
    const created = await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "W", members: [], todos: tree },
    });
    expect(created.status).toBe(200);
    const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, { token: ann, body: { ops } });
    expect(answer.status).toBe(status);
    const after = await call(server.url, "GET", `/workspaces/${id}`, { token: ann });
    const before = created.body as { version: number; todos: unknown[] };
    if (status === 400) {
      expect(answer.body).toEqual({ error });
      expect(after.body).toMatchObject({ version: before.version, todos: before.todos });
    } else {
      expect(after.body).toMatchObject({ todos: before.todos });
    }
  });
});
