// The real sync server (server/dist, as `npm start` runs it) for tests and benchmarks in Node: storage
// in a temporary folder, HTTPS with the certificate of the run's test authority (which the Node process
// trusts through NODE_EXTRA_CA_CERTS, see testAuthority.ts), tokens signed with a key pair made here.

import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { AUDIENCE, GROUP, ISSUER, SIGN_IN, Signer } from "../../../../tests/browser/syncServer";

const SERVER_MAIN = resolve(import.meta.dirname, "../../../../../server/dist/main.js");

export interface LiveServer {
  readonly url: string;
  readonly signer: Signer;
  dispose(): Promise<void>;
}

export async function startLiveServer(tlsDir: string): Promise<LiveServer> {
  if (!existsSync(SERVER_MAIN)) throw new Error(`${SERVER_MAIN} is missing: build the server first`);
  const dir = mkdtempSync(join(tmpdir(), "tasklark-engine-sync-"));
  const signer = new Signer();
  writeFileSync(join(dir, "jwks.json"), JSON.stringify(signer.jwks));
  const config = join(dir, "config.json");
  writeFileSync(
    config,
    JSON.stringify({
      host: "localhost",
      port: 0,
      tlsCert: join(tlsDir, "server.crt"),
      tlsKey: join(tlsDir, "server.key"),
      dataFile: join(dir, "data.sqlite"),
      issuer: ISSUER,
      audience: AUDIENCE,
      jwks: join(dir, "jwks.json"),
      group: GROUP,
      signIn: SIGN_IN,
      logLevel: "warn",
    }),
  );
  const child = spawn(process.execPath, [SERVER_MAIN, "--config", config], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  // A run that is interrupted takes its server with it.
  const orphan = () => child.kill("SIGTERM");
  process.once("exit", orphan);
  let output = "";
  const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  const url = await new Promise<string>((listening, failed) => {
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /tasklark-server listening on (\S+)/.exec(output);
      if (match?.[1] !== undefined) listening(match[1]);
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    void exited.then((code) =>
      failed(new Error(`the sync server exited (${code}) before listening:\n${output}`)),
    );
  });
  return {
    url,
    signer,
    async dispose() {
      process.off("exit", orphan);
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
