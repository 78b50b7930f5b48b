// Many members sending random batches at once, so batches share transactions and build on batches not yet
// on disk: every answer must be the tree after exactly the batches of lower versions, applied in version
// order, and every member must end on the same tree. The same with the members spread over two instances
// on one database, each building on what the other wrote meanwhile. Seeded; the seed is printed on failure.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { applyOps } from "../../web/src/sync/ops.ts";
import type { Op } from "../../web/src/sync/ops.ts";
import type { Todo } from "../../web/src/store/types.ts";
import { seeded } from "../../web/src/sync/engine/testing/seeded.ts";
import { call, newId } from "./support/client.ts";
import { randomOps } from "./support/randomOps.ts";
import { startCluster } from "./support/cluster.ts";
import type { Cluster, Instance } from "./support/cluster.ts";

const SEED = Number(process.env["TASKLARK_SEED"] ?? Date.now() % 1_000_000);
const MEMBERS = 6;
const BATCHES_EACH = 25;

let cluster: Cluster;
beforeAll(async () => {
  cluster = await startCluster(2);
});
afterAll(() => cluster?.dispose());

describe.each([
  ["on one instance", 1],
  ["through two instances on one database", 2],
])("concurrent batches %s", (_name, instances) => {
  it(`apply in version order, each answer the tree after the batches before it (seed ${SEED})`, async () => {
    const via = (member: number): Instance => cluster.at(member % instances);
    const server = via(0);
    const tokens = await Promise.all(
      Array.from({ length: MEMBERS }, (_, n) => cluster.signer.token(`m${n}`)),
    );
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
          const answer = await call(via(member).url, "POST", `/workspaces/${id}/ops`, {
            token,
            body: { ops },
          });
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
    for (const [member, token] of tokens.entries()) {
      const final = await call(via(member).url, "GET", `/workspaces/${id}`, { token });
      expect(final.body, `seed ${SEED}`).toMatchObject({ version: accepted.at(-1)?.version, todos: tree });
    }
  });
});
