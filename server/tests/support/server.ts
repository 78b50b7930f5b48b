// Starts the real server (the built dist/main.js, as `npm start` runs it) on a free port, with its
// storage in a temporary folder and a certificate from the run's test authority.

import { spawn } from "node:child_process";
import type { ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { testStorage } from "./storage.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "./tokens.ts";
import type { Signer } from "./tokens.ts";

export const ORIGIN = "tasklark://localhost";
export const SIGN_IN = { tenantId: "tenant-1", clientId: "client-1", scope: "api://tasklark-sync/Sync" };

const MAIN = resolve(import.meta.dirname, "../../dist/main.js");

export function tlsDir(): string {
  const dir = process.env["TASKLARK_TEST_TLS_DIR"];
  if (dir === undefined) throw new Error("the test authority is made by tests/support/globalSetup.ts");
  return dir;
}

export interface ServerProcess {
  readonly url: string;
  readonly pid: number;
  /** Everything the server wrote to stdout and stderr so far. */
  output(): string;
  /** Resolves with the output once it matches (its lines may come after the answer they belong to). */
  outputMatching(pattern: RegExp): Promise<string>;
  /** SIGTERM, and wait for the exit. */
  stop(): Promise<number | null>;
  /** SIGKILL: no clean shutdown at all. */
  kill(): Promise<void>;
}

/**
 * `nodeArgs` go to node before the server's file (--cpu-prof, say); `script` runs in place of the
 * server (the benchmark's floor), if it prints the same "listening" line.
 */
export function startProcess(
  args: readonly string[],
  env: NodeJS.ProcessEnv = {},
  nodeArgs: readonly string[] = [],
  script: string = MAIN,
): Promise<ServerProcess> {
  const child = spawn(process.execPath, [...nodeArgs, script, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...env },
  });
  let output = "";
  let waiters: { pattern: RegExp; done: (output: string) => void }[] = [];
  const append = (chunk: Buffer): void => {
    output += chunk.toString();
    waiters = waiters.filter((waiter) => !(waiter.pattern.test(output) && (waiter.done(output), true)));
  };
  const matching = (pattern: RegExp): Promise<string> =>
    pattern.test(output) ? Promise.resolve(output) : new Promise((done) => waiters.push({ pattern, done }));
  const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  return new Promise((resolveStart, reject) => {
    const onData = (chunk: Buffer): void => {
      append(chunk);
      const match = /tasklark-server listening on (\S+)/.exec(output);
      if (match?.[1] !== undefined) {
        child.stdout?.off("data", onData);
        child.stdout?.on("data", append);
        resolveStart(handle(child, match[1], () => output, matching, exited));
      }
    };
    child.stdout?.on("data", onData);
    child.stderr?.on("data", append);
    void exited.then((code) => reject(new Error(`the server exited (${code}) before listening:\n${output}`)));
  });
}

function handle(
  child: ChildProcess,
  url: string,
  output: () => string,
  outputMatching: (pattern: RegExp) => Promise<string>,
  exited: Promise<number | null>,
): ServerProcess {
  return {
    url,
    pid: child.pid ?? NaN,
    output,
    outputMatching,
    async stop() {
      child.kill("SIGTERM");
      return exited;
    },
    async kill() {
      child.kill("SIGKILL");
      await exited;
    },
  };
}

export interface TestServer extends ServerProcess {
  readonly signer: Signer;
  readonly dir: string;
  /** Starts the server again on the same data file (after stop or kill). */
  restart(): Promise<TestServer>;
  /** Stops the server and removes its folder. */
  dispose(): Promise<void>;
}

export interface TestServerOptions {
  /** Settings of the configuration file beyond the defaults below. */
  readonly settings?: Record<string, unknown>;
  readonly env?: NodeJS.ProcessEnv;
  /** Arguments of node before the server's file (--cpu-prof, say). */
  readonly nodeArgs?: readonly string[];
}

export async function startServer(
  options: TestServerOptions = {},
  reuse?: { signer: Signer; dir: string; storage: Record<string, unknown> },
): Promise<TestServer> {
  const signer = reuse?.signer ?? (await makeSigner());
  const dir = reuse?.dir ?? mkdtempSync(join(tmpdir(), "tasklark-server-"));
  const storage = reuse?.storage ?? (await testStorage(dir));
  const configFile = join(dir, "config.json");
  writeFileSync(
    configFile,
    JSON.stringify({
      host: "localhost",
      port: 0,
      tlsCert: join(tlsDir(), "server.crt"),
      tlsKey: join(tlsDir(), "server.key"),
      ...storage,
      issuer: ISSUER,
      audience: AUDIENCE,
      jwks: signer.writeJwks(dir),
      group: GROUP,
      signIn: SIGN_IN,
      ...options.settings,
    }),
  );
  const running = await startProcess(["--config", configFile], options.env, options.nodeArgs);
  const server: TestServer = {
    ...running,
    signer,
    dir,
    restart: () => startServer(options, { signer, dir, storage }),
    async dispose() {
      await running.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
  return server;
}
