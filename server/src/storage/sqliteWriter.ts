// The SQLite writer thread. Every write transaction runs here, so the disk sync that ends it (WAL with
// synchronous=FULL) never holds up the thread that serves requests.

import { parentPort, workerData } from "node:worker_threads";
import Database from "better-sqlite3";
import type { WriterReply, WriterRequest, WriterChange } from "./sqliteWire.ts";

const port = parentPort;
if (port === null) throw new Error("the SQLite writer runs as a worker thread");

const db = new Database((workerData as { file: string }).file);
db.pragma("journal_mode = WAL");
db.pragma("synchronous = FULL");
db.pragma("foreign_keys = ON");
db.pragma("busy_timeout = 5000");

const saveVersion = db.prepare<[number]>(
  "INSERT INTO meta (key, value) VALUES ('last_version', ?) ON CONFLICT (key) DO UPDATE SET value = max(value, excluded.value)",
);
const upsertWorkspace = db.prepare<[string, string, string | null, string, number, string]>(
  `INSERT INTO workspaces (id, name, color, owner, version, todos) VALUES (?, ?, ?, ?, ?, ?)
   ON CONFLICT (id) DO UPDATE SET name = excluded.name, color = excluded.color, owner = excluded.owner,
     version = excluded.version, todos = excluded.todos`,
);
const deleteMembers = db.prepare<[string]>("DELETE FROM members WHERE workspace = ?");
const insertMember = db.prepare<[string, string, number]>(
  "INSERT INTO members (workspace, user, position) VALUES (?, ?, ?)",
);
const deleteWorkspace = db.prepare<[string]>("DELETE FROM workspaces WHERE id = ?");
const insertDeleted = db.prepare<[string, number]>(
  "INSERT INTO deleted_workspaces (id, version) VALUES (?, ?) ON CONFLICT (id) DO NOTHING",
);
const upsertAccount = db.prepare<[string, string]>(
  "INSERT INTO accounts (id, name) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name",
);

function apply(change: WriterChange): number {
  switch (change.type) {
    case "put":
      upsertWorkspace.run(
        change.id,
        change.name,
        change.color,
        change.owner,
        change.version,
        change.todosJson,
      );
      if (change.members !== null) {
        deleteMembers.run(change.id);
        change.members.forEach((user, position) => insertMember.run(change.id, user, position));
      }
      return change.version;
    case "delete":
      deleteWorkspace.run(change.id);
      insertDeleted.run(change.id, change.version);
      return change.version;
    case "account":
      upsertAccount.run(change.id, change.name);
      return 0;
  }
}

const commit = db.transaction((changes: readonly WriterChange[]) => {
  let top = 0;
  for (const change of changes) top = Math.max(top, apply(change));
  if (top > 0) saveVersion.run(top);
});

port.on("message", (request: WriterRequest) => {
  if (request.type === "close") {
    db.close();
    port.close();
    return;
  }
  let reply: WriterReply;
  try {
    commit(request.changes);
    reply = { id: request.id };
  } catch (error) {
    const { message, code } = error as { message: string; code?: unknown };
    reply = { id: request.id, error: message, ...(typeof code === "string" ? { code } : {}) };
  }
  port.postMessage(reply);
});
port.postMessage({ ready: true });
