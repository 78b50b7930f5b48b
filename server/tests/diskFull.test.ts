// The data file's disk full or read-only (tests/support/fileSize.ts): a change that cannot be written
// answers 5xx with a log line that says why, nothing of it is stored, reads go on, and the server takes
// changes again once it can write.

import { join } from "node:path";
import Database from "better-sqlite3";
import { afterAll, describe, expect, it, onTestFinished } from "vitest";
import { call, newId } from "./support/client.ts";
import { FULL, canSetImmutable, limitFileSize, setImmutable } from "./support/fileSize.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const servers: TestServer[] = [];
afterAll(async () => {
  for (const server of servers.reverse()) await server.dispose();
});

const added = (n: number) => ({
  ops: [
    {
      type: "put",
      id: n,
      parentId: null,
      new: true,
      fields: { text: `${n} ${"x".repeat(8_000)}`, done: false },
    },
  ],
});

interface Fault {
  readonly name: string;
  readonly skip: boolean;
  start(server: TestServer): void;
  end(server: TestServer): void;
}

const FAULTS: Fault[] = [
  {
    name: "full",
    skip: false,
    start: (server) => limitFileSize(server.pid, FULL),
    end: (server) => limitFileSize(server.pid, "unlimited"),
  },
  {
    name: "read-only",
    skip: !canSetImmutable(),
    start: (server) => setImmutable(server.dir, true),
    end: (server) => setImmutable(server.dir, false),
  },
];

describe("data file unwritable", () => {
  for (const fault of FAULTS) {
    it.skipIf(fault.skip)(`${fault.name}: answers 5xx and stores nothing, then recovers`, async () => {
      const server = await startServer();
      servers.push(server);
      const ann = await server.signer.token("ann", { name: "Ann" });
      const id = newId();
      const made = await call(server.url, "POST", "/workspaces", {
        token: ann,
        body: { id, name: "Full", members: [], todos: [] },
      });
      expect(made.status).toBe(200);
      let stored = made.body;

      // A few batches that fit, so the failure is not one of an empty file.
      const failed = 4;
      for (let n = 1; n < failed; n += 1) {
        const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, {
          token: ann,
          body: added(n),
        });
        expect(answer.status).toBe(200);
        stored = answer.body;
      }
      fault.start(server);
      let faulty = true;
      onTestFinished(() => {
        if (faulty) fault.end(server);
      });
      const refused = await call(server.url, "POST", `/workspaces/${id}/ops`, {
        token: ann,
        body: added(failed),
      });
      expect(refused.status).toBeGreaterThanOrEqual(500);
      expect(refused.body).toEqual({ error: expect.any(String) });
      const logged = await server.outputMatching(/"level":50.*storage could not write.*"request failed"/);
      // EFBIG and EPERM are I/O errors to SQLite; a full disk (ENOSPC) would be SQLITE_FULL.
      expect(logged).toMatch(/storage could not write: disk I\/O error \(SQLITE_IOERR_WRITE\)/);

      // Reads go on, and show exactly what was answered: nothing of the refused batch.
      const during = await call(server.url, "GET", `/workspaces/${id}`, { token: ann });
      expect(during).toMatchObject({ status: 200, body: stored });
      // Every other write fails too, and says so.
      const other = newId();
      const create = await call(server.url, "POST", "/workspaces", {
        token: ann,
        body: { id: other, name: "Other", members: [], todos: [] },
      });
      expect(create.status).toBeGreaterThanOrEqual(500);
      expect((await call(server.url, "GET", `/workspaces/${other}`, { token: ann })).status).toBe(404);

      fault.end(server);
      faulty = false;
      const again = await call(server.url, "POST", `/workspaces/${id}/ops`, {
        token: ann,
        body: added(failed),
      });
      expect(again.status).toBe(200);
      const after = again.body as { version: number; todos: { id: number }[] };
      expect(after.version).toBeGreaterThan((stored as { version: number }).version);
      expect(after.todos.map((todo) => todo.id)).toEqual(Array.from({ length: failed }, (_, n) => n + 1));

      // After a kill the file is whole and holds what was answered last.
      await server.kill();
      const check = new Database(join(server.dir, "data.sqlite"));
      expect(check.pragma("integrity_check", { simple: true })).toBe("ok");
      check.close();
      const restarted = await server.restart();
      servers.push(restarted);
      const kept = await call(restarted.url, "GET", `/workspaces/${id}`, { token: ann });
      expect(kept).toMatchObject({ status: 200, body: again.body });
    });
  }
});
