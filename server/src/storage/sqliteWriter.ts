// The SQLite writer thread. Every write transaction runs here, so the disk sync that ends it (WAL with
// synchronous=FULL) never holds up the thread that serves requests. It is the only writer of the file,
// and its transactions take the write lock at their start: the versions it hands out follow each other.

import { parentPort, workerData } from "node:worker_threads";
import Database from "better-sqlite3";
import { baseVersion } from "./bases.ts";
import type { WriterReply, WriterRequest, WriterChange } from "./sqliteWire.ts";

const port = parentPort;
if (port === null) throw new Error("the SQLite writer runs as a worker thread");

const db = new Database((workerData as { file: string }).file);
db.pragma("journal_mode = WAL");
db.pragma("synchronous = FULL");
db.pragma("foreign_keys = ON");
db.pragma("busy_timeout = 5000");

const selectLast = db.prepare<[], { value: number }>("SELECT value FROM meta WHERE key = 'last_version'");
const saveVersion = db.prepare<[number]>(
  "INSERT INTO meta (key, value) VALUES ('last_version', ?) ON CONFLICT (key) DO UPDATE SET value = max(value, excluded.value)",
);
const insertWorkspace = db.prepare<[string, string, string | null, string, number, string, string]>(
  `INSERT INTO workspaces (id, name, color, owner, version, todos)
   SELECT ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM deleted_workspaces WHERE id = ?)
   ON CONFLICT (id) DO NOTHING`,
);
const updateWorkspace = db.prepare<[string, string | null, string, number, string, string, number]>(
  "UPDATE workspaces SET name = ?, color = ?, owner = ?, version = ?, todos = ? WHERE id = ? AND version = ?",
);
const deleteMembers = db.prepare<[string]>("DELETE FROM members WHERE workspace = ?");
const insertMember = db.prepare<[string, string, number]>(
  "INSERT INTO members (workspace, user, position) VALUES (?, ?, ?)",
);
const deleteWorkspace = db.prepare<[string, number]>("DELETE FROM workspaces WHERE id = ? AND version = ?");
const insertDeleted = db.prepare<[string, number]>(
  "INSERT INTO deleted_workspaces (id, version) VALUES (?, ?) ON CONFLICT (id) DO NOTHING",
);
const upsertAccount = db.prepare<[string, string, number]>(
  `INSERT INTO accounts (id, name, version) VALUES (?, ?, ?)
   ON CONFLICT (id) DO UPDATE SET name = excluded.name, version = excluded.version WHERE name <> excluded.name`,
);

/** Writes the change as `version` if its base holds; whether it did. */
function apply(change: WriterChange, base: number | "new", version: number): boolean {
  switch (change.type) {
    case "put": {
      const { id, name, color, owner, todosJson } = change;
      const written =
        base === "new"
          ? insertWorkspace.run(id, name, color, owner, version, todosJson, id)
          : updateWorkspace.run(name, color, owner, version, todosJson, id, base);
      if (written.changes === 0) return false;
      if (change.members !== null) {
        deleteMembers.run(id);
        change.members.forEach((user, position) => insertMember.run(id, user, position));
      }
      return true;
    }
    case "delete":
      if (base === "new" || deleteWorkspace.run(change.id, base).changes === 0) return false;
      insertDeleted.run(change.id, version);
      return true;
    case "account":
      // An instance that had not heard of the account yet writes it again: the same name is no change.
      return upsertAccount.run(change.id, change.name, version).changes > 0;
  }
}

const commit = db.transaction((changes: readonly WriterChange[]): (number | null)[] => {
  let last = selectLast.get()?.value ?? 0;
  const taken: (number | null)[] = [];
  for (const change of changes) {
    const base = change.type === "account" ? "new" : baseVersion(change.base, taken);
    const written = base !== undefined && apply(change, base, last + 1);
    if (written) last += 1;
    taken.push(written ? last : null);
  }
  saveVersion.run(last);
  return taken;
});

port.on("message", (request: WriterRequest) => {
  if (request.type === "close") {
    db.close();
    port.close();
    return;
  }
  let reply: WriterReply;
  try {
    reply = { id: request.id, versions: commit.immediate(request.changes) };
  } catch (error) {
    const { message, code } = error as { message: string; code?: unknown };
    reply = { id: request.id, error: message, ...(typeof code === "string" ? { code } : {}) };
  }
  port.postMessage(reply);
});
port.postMessage({ ready: true });
