// Several server processes on one database, as behind a proxy: one key set, one hub key, one data store;
// each instance its own port and its own settings file.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { randomBytes } from "node:crypto";
import { ORIGIN, SIGN_IN, startProcess, tlsDir } from "./server.ts";
import { testStorage } from "./storage.ts";
import type { ServerProcess } from "./server.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "./tokens.ts";
import type { Signer } from "./tokens.ts";

export interface Instance extends ServerProcess {
  /** Starts this instance again with its settings (after stop or kill). */
  restart(): Promise<Instance>;
}

export interface Cluster {
  readonly signer: Signer;
  readonly dir: string;
  /** The settings every instance has (its storage among them). */
  readonly settings: Record<string, unknown>;
  readonly instances: Instance[];
  /** The i-th instance started (0 the first). */
  at(index: number): Instance;
  /** Starts one more instance; `settings` beyond the cluster's. */
  add(settings?: Record<string, unknown>): Promise<Instance>;
  dispose(): Promise<void>;
}

/** `settings` go to every instance (the bus, say); the data file is one for all unless they name storage. */
export async function startCluster(count: number, settings: Record<string, unknown> = {}): Promise<Cluster> {
  const signer = await makeSigner();
  const dir = mkdtempSync(join(tmpdir(), "tasklark-cluster-"));
  const hubKeyFile = join(dir, "hub.key");
  writeFileSync(hubKeyFile, randomBytes(48).toString("base64"), { mode: 0o600 });
  const base = {
    host: "localhost",
    port: 0,
    tlsCert: join(tlsDir(), "server.crt"),
    tlsKey: join(tlsDir(), "server.key"),
    ...(await testStorage(dir)),
    origin: ORIGIN,
    issuer: ISSUER,
    audience: AUDIENCE,
    jwks: signer.writeJwks(dir),
    group: GROUP,
    signIn: SIGN_IN,
    hubKeyFile,
    ...settings,
  };
  const instances: Instance[] = [];
  const launched: ServerProcess[] = [];
  let made = 0;
  const start = async (own: Record<string, unknown>): Promise<Instance> => {
    const file = join(dir, `instance-${(made += 1)}.json`);
    writeFileSync(file, JSON.stringify({ ...base, ...own }));
    const launch = async (): Promise<Instance> => {
      const running = await startProcess(["--config", file]);
      launched.push(running);
      return { ...running, restart: launch };
    };
    return launch();
  };
  const cluster: Cluster = {
    signer,
    dir,
    settings: base,
    instances,
    at(index) {
      const instance = instances[index];
      if (instance === undefined) throw new Error(`no instance ${index}`);
      return instance;
    },
    async add(own = {}) {
      const instance = await start(own);
      instances.push(instance);
      return instance;
    },
    async dispose() {
      await Promise.all(launched.map((instance) => instance.stop()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
  for (let i = 0; i < count; i += 1) await cluster.add();
  return cluster;
}
