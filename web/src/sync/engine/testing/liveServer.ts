// The real sync server for tests and benchmarks in Node, with the certificate of the run's test
// authority (which the Node process trusts through NODE_EXTRA_CA_CERTS, see testAuthority.ts).

import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { newDatabase, startPostgres } from "../../../../../server/tests/support/postgres";
import { startSyncServer, type SyncServer } from "../../../../tests/browser/syncServer";

export interface LiveServer extends SyncServer {
  /** Every instance's address, when several serve one database (`url` is the first). */
  readonly urls?: readonly string[];
}

export const startLiveServer = (tlsDir: string): Promise<LiveServer> => startSyncServer(undefined, tlsDir);

/**
 * `count` instances on one throw-away PostgreSQL, telling each other through its LISTEN/NOTIFY, with one
 * hub key: as a deployment behind a proxy runs them. Stop, kill and restart act on all of them.
 */
export async function startLiveCluster(tlsDir: string, count: number): Promise<LiveServer> {
  const postgres = startPostgres();
  const dir = mkdtempSync(join(tmpdir(), "tasklark-live-cluster-"));
  const hubKeyFile = join(dir, "hub.key");
  writeFileSync(hubKeyFile, randomBytes(48).toString("base64"), { mode: 0o600 });
  const settings = {
    storage: "postgres",
    postgresUrl: await newDatabase(postgres.socketDir),
    bus: "postgres",
    hubKeyFile,
  };
  const first = await startSyncServer(undefined, tlsDir, { settings });
  const others = [];
  for (let n = 1; n < count; n += 1)
    others.push(await startSyncServer(undefined, tlsDir, { settings, signer: first.signer }));
  const all = [first, ...others];
  return {
    ...first,
    urls: all.map((server) => server.url),
    output: () => all.map((server) => server.output()).join(""),
    stop: async () => void (await Promise.all(all.map((server) => server.stop()))),
    kill: async () => void (await Promise.all(all.map((server) => server.kill()))),
    restart: async () => void (await Promise.all(all.map((server) => server.restart()))),
    async dispose() {
      await Promise.all(all.map((server) => server.dispose()));
      postgres.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
