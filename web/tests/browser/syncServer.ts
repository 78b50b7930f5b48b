// The real sync server (server/, as `npm start` runs its build) for browser tests: its storage in a
// temporary folder, HTTPS with a certificate from a test authority made for the run, and access tokens
// signed with a key pair made here, whose public half the server reads from a key set file.

import { execFileSync, spawn } from "node:child_process";
import { X509Certificate, createHash, generateKeyPairSync, sign, type KeyObject } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const ROOT = resolve(import.meta.dirname, "../../..");
const SERVER_MAIN = join(ROOT, "server/dist/main.js");

export const ISSUER = "https://login.test/tenant-1/v2.0";
export const AUDIENCE = "api://tasklark-sync";
export const GROUP = "velmora-group";
export const SIGN_IN = { tenantId: "tenant-1", clientId: "client-1", scope: "api://tasklark-sync/Sync" };

const base64url = (data: string | Buffer) => Buffer.from(data).toString("base64url");

export interface TokenOptions {
  readonly groups?: readonly string[];
  /** Seconds from now; negative for a token that has expired. */
  readonly expiresIn?: number;
}

export class Signer {
  private readonly privateKey: KeyObject;
  readonly jwks: { keys: object[] };

  constructor() {
    const { publicKey, privateKey } = generateKeyPairSync("ec", { namedCurve: "P-256" });
    this.privateKey = privateKey;
    this.jwks = {
      keys: [{ ...publicKey.export({ format: "jwk" }), kid: "browser-test", alg: "ES256", use: "sig" }],
    };
  }

  /** An ES256 access token for the user id `oid`, as the identity platform would issue it. */
  token(oid: string, name: string, options: TokenOptions = {}): string {
    const now = Math.floor(Date.now() / 1000);
    const header = base64url(JSON.stringify({ alg: "ES256", typ: "JWT", kid: "browser-test" }));
    const claims = {
      iss: ISSUER,
      aud: AUDIENCE,
      oid,
      name,
      groups: options.groups ?? [GROUP],
      // The sign-in's scope, granted by the user.
      scp: SIGN_IN.scope.slice(SIGN_IN.scope.lastIndexOf("/") + 1),
      iat: now - 60,
      nbf: now - 60,
      exp: now + (options.expiresIn ?? 3600),
    };
    const payload = base64url(JSON.stringify(claims));
    const signature = sign("sha256", Buffer.from(`${header}.${payload}`), {
      key: this.privateKey,
      dsaEncoding: "ieee-p1363",
    });
    return `${header}.${payload}.${base64url(signature)}`;
  }
}

export interface SyncServer {
  /** The https base address the server listens on. */
  readonly url: string;
  readonly signer: Signer;
  /** The flag that makes Chromium trust exactly this server's certificate. */
  readonly trustFlag: string;
  /** The test authority's certificate, for calls to the server from Node. */
  readonly caFile: string;
  output(): string;
  /** Stops the server, keeping its storage; `restart` starts it again on the same port. */
  stop(): Promise<void>;
  /** SIGKILL: no clean shutdown at all. */
  kill(): Promise<void>;
  restart(): Promise<void>;
  /** Stops the server and removes its folder. */
  dispose(): Promise<void>;
}

/** base64 of the SHA-256 of the certificate's public key, as Chromium's SPKI list wants it. */
function spkiHash(certificatePath: string): string {
  const key = new X509Certificate(readFileSync(certificatePath)).publicKey;
  return createHash("sha256")
    .update(key.export({ type: "spki", format: "der" }))
    .digest("base64");
}

/**
 * `origin`: the page origin the server allows (none for callers that are not pages). `tlsDir`: a test
 * authority's folder (make-test-ca.sh) whose server certificate to use; without it one is made here.
 */
export async function startSyncServer(
  origin?: string,
  tlsDir?: string,
  /** Settings beyond these (another storage, a bus), and the signer of a server beside this one. */
  beside: { settings?: Record<string, unknown>; signer?: Signer } = {},
): Promise<SyncServer> {
  if (!existsSync(SERVER_MAIN)) {
    throw new Error(
      `${SERVER_MAIN} is missing: build the server first (./tools/build.sh, or npm ci && npm run build in server/)`,
    );
  }
  const dir = mkdtempSync(join(tmpdir(), "tasklark-sync-server-"));
  const tls = tlsDir ?? dir;
  if (tlsDir === undefined) execFileSync(join(ROOT, "tools/standins/tls/make-test-ca.sh"), [dir]);
  const signer = beside.signer ?? new Signer();
  writeFileSync(join(dir, "jwks.json"), JSON.stringify(signer.jwks));
  const config = join(dir, "config.json");
  const settings = {
    host: "localhost",
    tlsCert: join(tls, "server.crt"),
    tlsKey: join(tls, "server.key"),
    dataFile: join(dir, "data.sqlite"),
    ...(origin === undefined ? {} : { origin }),
    issuer: ISSUER,
    audience: AUDIENCE,
    jwks: join(dir, "jwks.json"),
    group: GROUP,
    signIn: SIGN_IN,
    logLevel: "warn",
    ...beside.settings,
  };

  let port = 0;
  let output = "";
  const launch = async () => {
    writeFileSync(config, JSON.stringify({ ...settings, port }));
    const child = spawn(process.execPath, [SERVER_MAIN, "--config", config], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
    const url = await new Promise<string>((listening, failed) => {
      let text = "";
      const read = (chunk: Buffer) => {
        text += chunk.toString();
        output += chunk.toString();
        const match = /tasklark-server listening on (\S+)/.exec(text);
        if (match?.[1] !== undefined) listening(match[1]);
      };
      child.stdout.on("data", read);
      child.stderr.on("data", read);
      void exited.then((code) =>
        failed(new Error(`the sync server exited (${code}) before listening:\n${output}`)),
      );
    });
    // A restart listens where the first start did, as a server that comes back would.
    port = Number(new URL(url).port);
    return { child, exited, url };
  };
  let running: Awaited<ReturnType<typeof launch>> | null = null;
  // A run that is interrupted takes its server with it.
  const orphan = () => running?.child.kill("SIGTERM");
  process.once("exit", orphan);
  running = await launch();
  const end = async (signal: NodeJS.Signals) => {
    if (!running) return;
    if (running.child.exitCode === null) running.child.kill(signal);
    await running.exited;
    running = null;
  };
  const stop = () => end("SIGTERM");
  return {
    url: running.url,
    signer,
    trustFlag: `--ignore-certificate-errors-spki-list=${spkiHash(join(tls, "server.crt"))}`,
    caFile: join(tls, "ca.crt"),
    output: () => output,
    stop,
    kill: () => end("SIGKILL"),
    async restart() {
      await stop();
      running = await launch();
    },
    async dispose() {
      process.off("exit", orphan);
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
