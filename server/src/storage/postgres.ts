// PostgreSQL storage, for several instances on one database: the same tables as SQLite's. Versions come
// from one sequence; a change is written only where the workspace is still at its base (a row lock and
// READ COMMITTED's re-check of the WHERE after a concurrent update make that hold across instances). The
// directory's version is a counter row that each account written bumps in its transaction, so versions
// follow commit order and reading "written since" never skips one committed late.

import pg from "pg";
import { baseVersion } from "./bases.ts";
import { recordOf } from "./rows.ts";
import type { WorkspaceRow } from "./rows.ts";
import type { Account, CommitResult, Storage, StorageChange } from "./storage.ts";

const SCHEMA_VERSION = 2;

const SCHEMA = `
CREATE SEQUENCE IF NOT EXISTS versions;
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  color TEXT,
  owner TEXT NOT NULL,
  version BIGINT NOT NULL,
  todos TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
  workspace TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  "user" TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (workspace, "user")
);
CREATE INDEX IF NOT EXISTS members_by_user ON members("user");
CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, version BIGINT NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS accounts_by_version ON accounts(version);
CREATE TABLE IF NOT EXISTS deleted_workspaces (id TEXT PRIMARY KEY, version BIGINT NOT NULL);
INSERT INTO meta (key, value) VALUES ('directory', 0) ON CONFLICT (key) DO NOTHING;
`;

/** Instances starting at once make the tables one after the other. */
const SCHEMA_LOCK = 7_348_113;

// Versions are BIGINT; read as numbers (exact far beyond any count of changes).
const types = {
  getTypeParser: ((oid: number, format?: "text" | "binary") =>
    oid === pg.types.builtins.INT8
      ? (value: string) => Number(value)
      : pg.types.getTypeParser(oid, format ?? "text")) as typeof pg.types.getTypeParser,
};

type RowWithMembers = WorkspaceRow & { members: string[] };

async function migrate(pool: pg.Pool, where: string): Promise<void> {
  const client = await pool.connect();
  try {
    await client.query("BEGIN");
    await client.query("SELECT pg_advisory_xact_lock($1)", [SCHEMA_LOCK]);
    const present = await client.query<{ meta: string | null }>("SELECT to_regclass('meta')::text AS meta");
    if (present.rows[0]?.meta !== null) {
      const found = await client.query<{ value: number }>("SELECT value FROM meta WHERE key = 'schema'");
      const schema = found.rows[0]?.value ?? 0;
      if (schema > SCHEMA_VERSION)
        throw new Error(
          `${where} was written by a newer server (schema ${schema}); this one knows ${SCHEMA_VERSION}`,
        );
    }
    await client.query(SCHEMA);
    await client.query(
      "INSERT INTO meta (key, value) VALUES ('schema', $1) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      [SCHEMA_VERSION],
    );
    await client.query("COMMIT");
  } catch (error) {
    await client.query("ROLLBACK").catch(() => undefined);
    throw error;
  } finally {
    client.release();
  }
}

/** Writes one change in the open transaction; the version it took, or null where its base did not hold. */
async function write(client: pg.PoolClient, change: StorageChange, base: number | "new" | undefined) {
  if (change.type === "account") {
    const { id, name } = change.account;
    const changed = await client.query(
      `INSERT INTO accounts (id, name) VALUES ($1, $2)
       ON CONFLICT (id) DO UPDATE SET name = excluded.name WHERE accounts.name <> excluded.name RETURNING id`,
      [id, name],
    );
    if (changed.rowCount === 0) return null;
    const counted = await client.query<{ value: number }>(
      "UPDATE meta SET value = value + 1 WHERE key = 'directory' RETURNING value",
    );
    const version = counted.rows[0]?.value ?? null;
    await client.query("UPDATE accounts SET version = $2 WHERE id = $1", [id, version]);
    return version;
  }
  if (base === undefined) return null;
  if (change.type === "delete") {
    if (base === "new") return null;
    const gone = await client.query("DELETE FROM workspaces WHERE id = $1 AND version = $2", [
      change.id,
      base,
    ]);
    if (gone.rowCount === 0) return null;
    const marked = await client.query<{ version: number }>(
      "INSERT INTO deleted_workspaces (id, version) VALUES ($1, nextval('versions')) RETURNING version",
      [change.id],
    );
    return marked.rows[0]?.version ?? null;
  }
  const { id, name, color, owner, members } = change.workspace;
  const written =
    base === "new"
      ? await client.query<{ version: number }>(
          `INSERT INTO workspaces (id, name, color, owner, version, todos)
           SELECT $1, $2, $3, $4, nextval('versions'), $5
           WHERE NOT EXISTS (SELECT 1 FROM deleted_workspaces WHERE id = $1)
           ON CONFLICT (id) DO NOTHING RETURNING version`,
          [id, name, color, owner, change.todosJson],
        )
      : await client.query<{ version: number }>(
          `UPDATE workspaces SET name = $2, color = $3, owner = $4, version = nextval('versions'), todos = $5
           WHERE id = $1 AND version = $6 RETURNING version`,
          [id, name, color, owner, change.todosJson, base],
        );
  const version = written.rows[0]?.version;
  if (version === undefined) return null;
  if (change.membersChanged) {
    await client.query("DELETE FROM members WHERE workspace = $1", [id]);
    await client.query(
      `INSERT INTO members (workspace, "user", position)
       SELECT $1, m.member, m.position - 1 FROM unnest($2::text[]) WITH ORDINALITY AS m(member, position)`,
      [id, members],
    );
  }
  return version;
}

/** PostgreSQL's code for a transaction it rolled back to break a deadlock. */
const DEADLOCK = "40P01";

/** Writes the changes in order in one transaction (rolled back if any fails). */
async function transaction(client: pg.PoolClient, changes: readonly StorageChange[]): Promise<CommitResult> {
  try {
    await client.query("BEGIN");
    const taken: (number | null)[] = [];
    for (const change of changes) {
      const base = change.type === "account" ? "new" : baseVersion(change.base, taken);
      taken.push(await write(client, change, base));
    }
    await client.query("COMMIT");
    return taken;
  } catch (error) {
    await client.query("ROLLBACK").catch(() => undefined);
    throw error;
  }
}

/** Opens the database of `connectionString` (postgresql://…), making or upgrading its tables. */
export async function openPostgresStorage(connectionString: string): Promise<Storage> {
  const pool = new pg.Pool({ connectionString, types });
  // An idle connection the database dropped is not a failure of the server.
  pool.on("error", () => undefined);
  await migrate(pool, "The database");

  const one = async <T extends pg.QueryResultRow>(text: string, values: unknown[]): Promise<T | undefined> =>
    (await pool.query<T>(text, values)).rows[0];
  const directoryVersion = async (): Promise<number> =>
    (await one<{ value: number }>("SELECT value FROM meta WHERE key = 'directory'", []))?.value ?? 0;

  return {
    async workspace(id) {
      const row = await one<RowWithMembers>(
        `SELECT id, name, color, owner, version, todos,
           array(SELECT "user" FROM members WHERE workspace = w.id ORDER BY position) AS members
         FROM workspaces w WHERE id = $1`,
        [id],
      );
      if (row === undefined) return undefined;
      return recordOf(row, row.members);
    },
    version: async (id) =>
      (await one<{ version: number }>("SELECT version FROM workspaces WHERE id = $1", [id]))?.version,
    wasDeleted: async (id) =>
      (await one("SELECT 1 FROM deleted_workspaces WHERE id = $1", [id])) !== undefined,
    workspacesOf: async (userId) =>
      (
        await pool.query<{ id: string; version: number }>(
          `SELECT w.id, w.version FROM members m JOIN workspaces w ON w.id = m.workspace
           WHERE m."user" = $1 ORDER BY w.id COLLATE "C"`,
          [userId],
        )
      ).rows,
    async directory(since) {
      // One snapshot, so the version matches the accounts read.
      const client = await pool.connect();
      try {
        await client.query("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const version = (
          await client.query<{ value: number }>("SELECT value FROM meta WHERE key = 'directory'")
        ).rows[0]?.value;
        const accounts = await client.query<Account>(
          "SELECT id, name FROM accounts WHERE version > $1 ORDER BY version",
          [since ?? -1],
        );
        await client.query("COMMIT");
        return { version: version ?? 0, accounts: accounts.rows };
      } finally {
        client.release();
      }
    },
    directoryVersion,
    async commit(changes) {
      if (changes.length === 0) return [];
      const client = await pool.connect();
      try {
        // Two instances' transactions that change the same workspaces in another order can deadlock;
        // PostgreSQL then rolls one back, which lets the other through, and that one is tried again.
        for (;;) {
          try {
            return await transaction(client, changes);
          } catch (error) {
            if ((error as { code?: unknown }).code !== DEADLOCK) throw error;
          }
        }
      } catch (error) {
        throw new Error(`storage could not write: ${(error as Error).message}`);
      } finally {
        client.release();
      }
    },
    close: () => pool.end(),
  };
}
