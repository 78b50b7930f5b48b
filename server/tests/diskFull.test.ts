// The data file's disk full (tests/support/fileSize.ts): a change that cannot be written answers 5xx with
// a log line that says why, nothing of it is stored, reads go on, and the server takes changes again once
// there is room.

import { join } from "node:path";
import Database from "better-sqlite3";
import { afterAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { FULL, limitFileSize } from "./support/fileSize.ts";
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

describe("disk full", () => {
  it("answers 5xx and stores nothing while the data file cannot be written, then recovers", async () => {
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
      const answer = await call(server.url, "POST", `/workspaces/${id}/ops`, { token: ann, body: added(n) });
      expect(answer.status).toBe(200);
      stored = answer.body;
    }
    limitFileSize(server.pid, FULL);
    const refused = await call(server.url, "POST", `/workspaces/${id}/ops`, {
      token: ann,
      body: added(failed),
    });
    expect(refused.status).toBeGreaterThanOrEqual(500);
    expect(refused.body).toEqual({ error: expect.any(String) });
    // EFBIG is an I/O error to SQLite; a full disk (ENOSPC) is SQLITE_FULL.
    await server.outputMatching(
      /"level":50.*storage could not write: disk I\/O error \(SQLITE_IOERR_WRITE\).*"request failed"/,
    );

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

    limitFileSize(server.pid, "unlimited");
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
});
