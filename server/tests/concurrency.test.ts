// Many members sending random batches at once, so batches share transactions and build on batches not yet
// on disk: every answer must be the tree after exactly the batches of lower versions, applied in version
// order, and every member must end on the same tree. Seeded; the seed is printed on failure.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyOps } from "../../web/src/sync/ops.ts";
import type { Op } from "../../web/src/sync/ops.ts";
import type { Todo } from "../../web/src/store/types.ts";
import { seeded } from "../../web/src/sync/engine/testing/seeded.ts";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const SEED = Number(process.env["TASKLARK_SEED"] ?? Date.now() % 1_000_000);
const MEMBERS = 6;
const BATCHES_EACH = 25;
const ID_POOL = 40;

function randomOps(next: () => number): Op[] {
  const id = () => 1 + Math.floor(next() * ID_POOL);
  const parent = () => (next() < 0.5 ? null : id());
  return Array.from({ length: 1 + Math.floor(next() * 4) }, (): Op => {
    const roll = next();
    if (roll < 0.45)
      return {
        type: "put",
        id: id(),
        parentId: parent(),
        new: true,
        fields: { text: `t${Math.floor(next() * 100)}`, done: false },
      };
    if (roll < 0.7)
      return {
        type: "put",
        id: id(),
        parentId: parent(),
        fields: { done: next() < 0.5, tags: next() < 0.5 ? ["x"] : null },
      };
    if (roll < 0.85) return { type: "delete", id: id() };
    return { type: "order", parentId: parent(), ids: [id(), id(), id()] };
  });
}

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(() => server.dispose());

describe("concurrent batches", () => {
  it(`apply in version order, each answer the tree after the batches before it (seed ${SEED})`, async () => {
    const tokens = await Promise.all(Array.from({ length: MEMBERS }, (_, n) => server.signer.token(`m${n}`)));
    const id = newId();
    const made = await call(server.url, "POST", "/workspaces", {
      token: tokens[0] as string,
      body: { id, name: "Busy", members: tokens.map((_, n) => `m${n}`), todos: [] },
    });
    const start = made.body as { version: number; todos: Todo[] };
    const accepted: { version: number; ops: Op[]; todos: Todo[] }[] = [];
    await Promise.all(
      tokens.map(async (token, member) => {
        const next = seeded(SEED * 31 + member);
        for (let batch = 0; batch < BATCHES_EACH; batch += 1) {
          const ops = randomOps(next);
          const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, { token, body: { ops } });
          expect(answer.status, `seed ${SEED}`).toBe(200);
          const { version, todos } = answer.body as { version: number; todos: Todo[] };
          accepted.push({ version, ops, todos });
        }
      }),
    );
    accepted.sort((a, b) => a.version - b.version);
    expect(new Set(accepted.map((entry) => entry.version)).size, `seed ${SEED}`).toBe(accepted.length);
    expect(accepted[0]?.version, `seed ${SEED}`).toBeGreaterThan(start.version);
    let tree: readonly Todo[] = start.todos;
    for (const entry of accepted) {
      tree = applyOps(tree, entry.ops);
      expect(entry.todos, `seed ${SEED}, version ${entry.version}`).toEqual(tree);
    }
    for (const token of tokens) {
      const final = await call(server.url, "GET", `/workspaces/${id}`, { token });
      expect(final.body, `seed ${SEED}`).toMatchObject({ version: accepted.at(-1)?.version, todos: tree });
    }
  });
});
