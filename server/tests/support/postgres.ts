// A throw-away PostgreSQL for a test run: a cluster made with initdb in a temporary folder, listening only
// on a unix socket there. PostgreSQL refuses to run as root, as CI runs: there its programs run as the
// unprivileged user nobody, who owns the folder. Each test server gets a database of its own.

import { execFileSync } from "node:child_process";
import {
  appendFileSync,
  chownSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import pg from "pg";

const ROLE = "tasklark";

/** Debian's PostgreSQL programs, newest major version first; else whatever PATH has. */
function program(name: string): string {
  const root = "/usr/lib/postgresql";
  const versions = existsSync(root) ? readdirSync(root).sort((a, b) => Number(b) - Number(a)) : [];
  for (const version of versions) {
    const path = join(root, version, "bin", name);
    if (existsSync(path)) return path;
  }
  return name;
}

const asRoot = process.getuid?.() === 0;

/** Runs a PostgreSQL program as the cluster's owner. */
function run(name: string, args: readonly string[]): void {
  const command = asRoot
    ? ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", program(name), ...args]
    : [program(name), ...args];
  execFileSync(command[0] as string, command.slice(1), { stdio: ["ignore", "pipe", "pipe"] });
}

export interface TestPostgres {
  /** The folder of the socket. */
  readonly socketDir: string;
  stop(): void;
}

export function startPostgres(): TestPostgres {
  const dir = mkdtempSync(join(tmpdir(), "tasklark-postgres-"));
  if (asRoot) chownSync(dir, 65534, 65534);
  const data = join(dir, "data");
  run("initdb", ["-D", data, "-U", ROLE, "--auth=trust", "--no-locale", "-E", "UTF8", "--no-sync"]);
  // Durability is the server's own test's business on SQLite; here the disk syncs only slow the run.
  appendFileSync(
    join(data, "postgresql.conf"),
    `listen_addresses = ''\nunix_socket_directories = '${dir}'\n` +
      "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 500\n" +
      // Deadlocks found fast: the storage test makes them on purpose.
      "deadlock_timeout = 20ms\n",
  );
  try {
    run("pg_ctl", ["-D", data, "-l", join(dir, "log"), "-w", "start"]);
  } catch (error) {
    const log = existsSync(join(dir, "log")) ? readFileSync(join(dir, "log"), "utf8") : "";
    throw new Error(`PostgreSQL did not start: ${(error as Error).message}\n${log}`);
  }
  return {
    socketDir: dir,
    stop() {
      try {
        run("pg_ctl", ["-D", data, "-m", "immediate", "-w", "stop"]);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  };
}

export const databaseUrl = (socketDir: string, database: string): string =>
  `postgresql://${ROLE}@/${database}?host=${encodeURIComponent(socketDir)}`;

/** A new empty database in the run's cluster; its connection string. */
export async function newDatabase(socketDir: string): Promise<string> {
  const name = `t_${crypto.randomUUID().replaceAll("-", "")}`;
  const client = new pg.Client({ connectionString: databaseUrl(socketDir, "postgres") });
  await client.connect();
  try {
    await client.query(`CREATE DATABASE ${name}`);
  } finally {
    await client.end();
  }
  return databaseUrl(socketDir, name);
}
