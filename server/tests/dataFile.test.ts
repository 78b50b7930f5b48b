// The data file holds everybody's to-dos: only the server's own user may read it, whatever the umask the
// server was started with, and also a file an older server made with wider rights. A file of the older
// schema opens with everything in it.

import { chmodSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import Database from "better-sqlite3";
import { describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";

const modeOf = (path: string): string => (statSync(path).mode & 0o777).toString(8);

describe("the data file", () => {
  it.each(["000", "022", "077"])("is 600 with its log beside it, started under umask %s", async (umask) => {
    const before = process.umask(parseInt(umask, 8));
    const server = await startServer().finally(() => process.umask(before));
    try {
      const token = await server.signer.token("ann");
      const body = { id: newId(), name: "W", members: [], todos: [] };
      expect((await call(server.url, "POST", "/workspaces", { token, body })).status).toBe(200);
      for (const file of ["data.sqlite", "data.sqlite-wal", "data.sqlite-shm"])
        expect([file, modeOf(join(server.dir, file))]).toEqual([file, "600"]);
    } finally {
      await server.dispose();
    }
  });

  it("is made 600 when an older server left it readable by others", async () => {
    const first = await startServer();
    await first.stop();
    chmodSync(join(first.dir, "data.sqlite"), 0o644);
    const second = await first.restart();
    try {
      expect(modeOf(join(second.dir, "data.sqlite"))).toBe("600");
    } finally {
      await second.dispose();
    }
  });

  it("of the first schema opens with its workspaces and people, and takes versions past them", async () => {
    const dir = mkdtempSync(join(tmpdir(), "tasklark-schema1-"));
    const file = join(dir, "old.sqlite");
    const id = newId();
    const old = new Database(file);
    old.exec(`
      CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT;
      CREATE TABLE workspaces (id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT, owner TEXT NOT NULL,
        version INTEGER NOT NULL, todos TEXT NOT NULL) STRICT;
      CREATE TABLE members (workspace TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
        user TEXT NOT NULL, position INTEGER NOT NULL, PRIMARY KEY (workspace, user)) STRICT, WITHOUT ROWID;
      CREATE TABLE accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL) STRICT;
      CREATE TABLE deleted_workspaces (id TEXT PRIMARY KEY, version INTEGER NOT NULL) STRICT;
      INSERT INTO meta VALUES ('last_version', 7);
      INSERT INTO workspaces VALUES ('${id}', 'Old', NULL, 'ann', 7, '[]');
      INSERT INTO members VALUES ('${id}', 'ann', 0), ('${id}', 'bob', 1);
      INSERT INTO accounts VALUES ('ann', 'Ann'), ('bob', 'Bob');
      PRAGMA user_version = 1;
    `);
    old.close();
    const server = await startServer({ settings: { dataFile: file } });
    try {
      const token = await server.signer.token("bob", { name: "Bob" });
      const state = await call(server.url, "GET", "/state", { token });
      expect(state.body).toMatchObject({
        people: [
          { id: "ann", name: "Ann" },
          { id: "bob", name: "Bob" },
        ],
        workspaces: [{ id, version: 7 }],
      });
      const ops = [{ type: "put", id: 1, parentId: null, new: true, fields: { text: "new" } }];
      const batch = await call(server.url, "POST", `/workspaces/${id}/ops`, { token, body: { ops } });
      expect(batch.body).toMatchObject({ version: 8, members: ["ann", "bob"] });
    } finally {
      await server.dispose();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
