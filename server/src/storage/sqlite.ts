// SQLite storage. WAL with synchronous=FULL: every commit is on disk (the WAL is synced) before commit()
// returns, so an answered change survives a crash or a power loss.

import Database from "better-sqlite3";
import type { Account, Storage, StorageChange, WorkspaceRecord } from "./storage.ts";

const SCHEMA_VERSION = 1;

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
CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL) STRICT;
`;

interface WorkspaceRow {
  id: string;
  name: string;
  color: string | null;
  owner: string;
  version: number;
  todos: string;
}

export function openSqliteStorage(file: string): Storage {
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
  db.exec(SCHEMA);
  db.pragma(`user_version = ${SCHEMA_VERSION}`);

  const selectVersion = db.prepare<[], { value: number }>(
    "SELECT value FROM meta WHERE key = 'last_version'",
  );
  const saveVersion = db.prepare<[number]>(
    "INSERT INTO meta (key, value) VALUES ('last_version', ?) ON CONFLICT (key) DO UPDATE SET value = max(value, excluded.value)",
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
  const selectAccounts = db.prepare<[], Account>("SELECT id, name FROM accounts ORDER BY name, id");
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
  const upsertAccount = db.prepare<[string, string]>(
    "INSERT INTO accounts (id, name) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name",
  );

  const apply = (change: StorageChange): number => {
    switch (change.type) {
      case "put": {
        const w = change.workspace;
        upsertWorkspace.run(w.id, w.name, w.color, w.owner, w.version, change.todosJson);
        if (change.membersChanged) {
          deleteMembers.run(w.id);
          w.members.forEach((user, position) => insertMember.run(w.id, user, position));
        }
        return w.version;
      }
      case "delete":
        deleteWorkspace.run(change.id);
        return change.version;
      case "account":
        upsertAccount.run(change.account.id, change.account.name);
        return 0;
    }
  };
  const commitAll = db.transaction((changes: readonly StorageChange[]) => {
    let top = 0;
    for (const change of changes) top = Math.max(top, apply(change));
    if (top > 0) saveVersion.run(top);
  });

  return {
    lastVersion: () => selectVersion.get()?.value ?? 0,
    workspace(id) {
      const row = selectWorkspace.get(id);
      if (row === undefined) return undefined;
      const record: WorkspaceRecord = {
        id: row.id,
        name: row.name,
        color: row.color,
        owner: row.owner,
        members: selectMembers.all(id).map((m) => m.user),
        version: row.version,
        todos: JSON.parse(row.todos) as WorkspaceRecord["todos"],
      };
      return record;
    },
    workspacesOf: (userId) => selectOf.all(userId),
    accounts: () => selectAccounts.all(),
    commit(changes) {
      if (changes.length > 0) commitAll(changes);
    },
    close: () => db.close(),
  };
}
