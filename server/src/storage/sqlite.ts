// SQLite storage. WAL with synchronous=FULL: a transaction is on disk (the WAL synced) before commit()
// resolves, so an answered change survives a crash or a power loss. Writes run in a thread of their own
// (sqliteWriter.ts, built beside main.js) so the disk sync does not stop request handling; reads run
// here, on a second connection that sees every committed transaction.

import { chmodSync, closeSync, openSync } from "node:fs";
import { Worker } from "node:worker_threads";
import Database from "better-sqlite3";
import { recordOf } from "./rows.ts";
import type { WorkspaceRow } from "./rows.ts";
import type { WriterChange, WriterReply, WriterRequest } from "./sqliteWire.ts";
import type { Account, CommitResult, Storage, StorageChange } from "./storage.ts";

/** 2: accounts carry the directory version they were written at. */
const SCHEMA_VERSION = 2;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT;
CREATE TABLE IF NOT EXISTS workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  color TEXT,
  owner TEXT NOT NULL,
  version INTEGER NOT NULL,
  todos TEXT NOT NULL
) STRICT;
CREATE TABLE IF NOT EXISTS members (
  workspace TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  user TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (workspace, user)
) STRICT, WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS members_by_user ON members(user);
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE TABLE IF NOT EXISTS deleted_workspaces (id TEXT PRIMARY KEY, version INTEGER NOT NULL) STRICT;
`;

/** What a file of an older schema needs before SCHEMA applies. */
const UPGRADES: Record<number, string> = {
  1: "ALTER TABLE accounts ADD COLUMN version INTEGER NOT NULL DEFAULT 0;",
};

const INDEXES = "CREATE INDEX IF NOT EXISTS accounts_by_version ON accounts(version);";

function wire(change: StorageChange): WriterChange {
  switch (change.type) {
    case "put": {
      const w = change.workspace;
      const members = change.membersChanged ? w.members : null;
      return {
        type: "put",
        id: w.id,
        name: w.name,
        color: w.color,
        owner: w.owner,
        todosJson: change.todosJson,
        members,
        base: change.base,
      };
    }
    case "delete":
      return change;
    case "account":
      return { type: "account", id: change.account.id, name: change.account.name };
  }
}

/**
 * Makes the data file (and its log, which SQLite makes with the file's rights) the server's own user's
 * alone, whatever the umask, before anything is written to it.
 */
function ownFile(file: string): void {
  closeSync(openSync(file, "a", 0o600));
  for (const path of [file, `${file}-wal`, `${file}-shm`]) {
    try {
      chmodSync(path, 0o600);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "ENOENT") throw error;
    }
  }
}

export async function openSqliteStorage(file: string): Promise<Storage> {
  ownFile(file);
  const db = new Database(file);
  db.pragma("journal_mode = WAL");
  db.pragma("synchronous = FULL");
  db.pragma("foreign_keys = ON");
  db.pragma("busy_timeout = 5000");
  const found = db.pragma("user_version", { simple: true }) as number;
  if (found > SCHEMA_VERSION) {
    db.close();
    throw new Error(
      `${file} was written by a newer server (schema ${found}); this one knows ${SCHEMA_VERSION}`,
    );
  }
  db.transaction(() => {
    const upgrade = found > 0 ? UPGRADES[found] : undefined;
    if (upgrade !== undefined) db.exec(upgrade);
    db.exec(SCHEMA);
    db.exec(INDEXES);
    db.pragma(`user_version = ${SCHEMA_VERSION}`);
  }).immediate();

  const selectVersion = db.prepare<[string], { version: number }>(
    "SELECT version FROM workspaces WHERE id = ?",
  );
  const selectWorkspace = db.prepare<[string], WorkspaceRow>(
    "SELECT id, name, color, owner, version, todos FROM workspaces WHERE id = ?",
  );
  const selectMembers = db.prepare<[string], { user: string }>(
    "SELECT user FROM members WHERE workspace = ? ORDER BY position",
  );
  const selectOf = db.prepare<[string], { id: string; version: number }>(
    "SELECT w.id, w.version FROM members m JOIN workspaces w ON w.id = m.workspace WHERE m.user = ? ORDER BY w.id",
  );
  const selectDeleted = db.prepare<[string], { id: string }>(
    "SELECT id FROM deleted_workspaces WHERE id = ?",
  );
  const selectAccounts = db.prepare<[number], Account>(
    "SELECT id, name FROM accounts WHERE version > ? ORDER BY version",
  );
  const selectDirectoryVersion = db.prepare<[], { version: number | null }>(
    "SELECT max(version) AS version FROM accounts",
  );
  const writer = new Worker(new URL("./sqliteWriter.js", import.meta.url), { workerData: { file } });
  const pending = new Map<
    number,
    { resolve: (versions: CommitResult) => void; reject: (error: Error) => void }
  >();
  let nextId = 0;
  let failure: Error | null = null;
  const stopped = (error: Error): void => {
    failure = error;
    for (const waiter of pending.values()) waiter.reject(error);
    pending.clear();
  };
  writer.on("error", (error) => stopped(error));
  writer.on("exit", () => stopped(new Error("the storage writer has stopped")));
  await new Promise<void>((resolve, reject) => {
    writer.once("message", () => resolve());
    writer.once("error", reject);
  });
  writer.on("message", (reply: WriterReply) => {
    const waiter = pending.get(reply.id);
    pending.delete(reply.id);
    if ("versions" in reply) waiter?.resolve(reply.versions);
    // The log line of the failed request says why: a full disk, a read-only file, an I/O error.
    else waiter?.reject(new Error(`storage could not write: ${reply.error} (${reply.code ?? "no code"})`));
  });

  const directoryVersion = (): number => selectDirectoryVersion.get()?.version ?? 0;
  return {
    async workspace(id) {
      const row = selectWorkspace.get(id);
      if (row === undefined) return undefined;
      return recordOf(
        row,
        selectMembers.all(id).map((m) => m.user),
      );
    },
    version: async (id) => selectVersion.get(id)?.version,
    wasDeleted: async (id) => selectDeleted.get(id) !== undefined,
    workspacesOf: async (userId) => selectOf.all(userId),
    // One read transaction, so the version matches the accounts read.
    directory: async (since) =>
      db.transaction(() => ({ version: directoryVersion(), accounts: selectAccounts.all(since ?? -1) }))(),
    directoryVersion: async () => directoryVersion(),
    commit(changes) {
      if (changes.length === 0) return Promise.resolve([]);
      if (failure !== null) return Promise.reject(failure);
      const id = (nextId += 1);
      const request: WriterRequest = { type: "commit", id, changes: changes.map(wire) };
      return new Promise<CommitResult>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        writer.postMessage(request);
      });
    },
    async close() {
      const exited = new Promise((done) => writer.once("exit", done));
      writer.postMessage({ type: "close" } satisfies WriterRequest);
      await exited;
      db.close();
    },
  };
}
