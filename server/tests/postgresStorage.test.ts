// Two instances' storages on one PostgreSQL committing changes of the same two workspaces in opposite
// orders, as two group commits do: the database breaks each deadlock by rolling one back, and that one is
// written again, so every commit ends with each workspace written by exactly one of the two.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPostgresStorage } from "../src/storage/postgres.ts";
import type { Storage, StorageChange, WorkspaceDraft } from "../src/storage/storage.ts";
import { newDatabase } from "./support/postgres.ts";
import { postgresSocket } from "./support/storage.ts";

const ROUNDS = 40;

const draft = (id: string, name: string): WorkspaceDraft => ({
  id,
  name,
  color: null,
  owner: "ann",
  members: ["ann"],
  todos: [],
});

const put = (workspace: WorkspaceDraft, base: number | null): StorageChange => ({
  type: "put",
  workspace,
  todosJson: "[]",
  membersChanged: false,
  base,
});

const socket = postgresSocket();
let a: Storage;
let b: Storage;
beforeAll(async () => {
  if (socket === undefined) return;
  const url = await newDatabase(socket);
  a = await openPostgresStorage(url);
  b = await openPostgresStorage(url);
});
afterAll(async () => {
  await a?.close();
  await b?.close();
});

describe.skipIf(socket === undefined)("PostgreSQL storage of two instances", () => {
  it(`writes crossing commits of two workspaces, each once, ${ROUNDS} times over`, async () => {
    const [one, two] = [crypto.randomUUID(), crypto.randomUUID()];
    await a.commit([put(draft(one, "1"), null), put(draft(two, "2"), null)]);
    let last = 0;
    for (let round = 0; round < ROUNDS; round += 1) {
      const [v1, v2] = await Promise.all([a.version(one), a.version(two)]);
      const [fromA, fromB] = await Promise.all([
        a.commit([put(draft(one, `a${round}`), v1 ?? null), put(draft(two, `a${round}`), v2 ?? null)]),
        b.commit([put(draft(two, `b${round}`), v2 ?? null), put(draft(one, `b${round}`), v1 ?? null)]),
      ]);
      // Per workspace: A's write or B's, never both on one base, never neither.
      const [oneA, twoA] = fromA;
      const [twoB, oneB] = fromB;
      expect([oneA, oneB].filter((version) => version !== null)).toHaveLength(1);
      expect([twoA, twoB].filter((version) => version !== null)).toHaveLength(1);
      const now = Math.max(...[...fromA, ...fromB].map((version) => version ?? 0));
      expect(now).toBeGreaterThan(last);
      last = now;
    }
  });
});
