// Interplay with the identity platform's stand-in (tools/standins/identity): a token it issues through
// the real sign-in flow (authorization code with PKCE) is accepted, with its key set fetched over HTTPS.

import { spawn } from "node:child_process";
import type { ChildProcess } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, hubConnection } from "./support/client.ts";
import { startServer, tlsDir } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const STANDIN = resolve(import.meta.dirname, "../../tools/standins/identity");

interface Ready {
  base: string;
  tenant: string;
  client_id: string;
  audience: string;
  issuer: string;
  jwks_uri: string;
}

let dir: string;
let standin: ChildProcess;
let ready: Ready;
let server: TestServer;

async function signIn(): Promise<string> {
  const verifier = randomBytes(32).toString("base64url");
  const redirect = "http://127.0.0.1:9/callback";
  const query = new URLSearchParams({
    client_id: ready.client_id,
    response_type: "code",
    response_mode: "query",
    redirect_uri: redirect,
    scope: `openid ${ready.audience}/Sync`,
    code_challenge: createHash("sha256").update(verifier).digest("base64url"),
    code_challenge_method: "S256",
    state: "state",
  });
  const authorized = await fetch(`${ready.base}/${ready.tenant}/oauth2/v2.0/authorize?${query}`, {
    redirect: "manual",
  });
  const code = new URL(authorized.headers.get("location") ?? "").searchParams.get("code") ?? "";
  const answer = await fetch(`${ready.base}/${ready.tenant}/oauth2/v2.0/token`, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({
      grant_type: "authorization_code",
      client_id: ready.client_id,
      code,
      redirect_uri: redirect,
      code_verifier: verifier,
    }),
  });
  return ((await answer.json()) as { access_token: string }).access_token;
}

beforeAll(async () => {
  if (!existsSync(join(STANDIN, "node_modules"))) {
    throw new Error(
      "the identity stand-in is not installed: run tools/build.sh (or npm ci in tools/standins/identity)",
    );
  }
  dir = mkdtempSync(join(tmpdir(), "tasklark-identity-"));
  const readyFile = join(dir, "ready.json");
  writeFileSync(
    join(dir, "identity.json"),
    JSON.stringify({ tls_dir: tlsDir(), ready_file: readyFile, person: { groups: ["velmora-group"] } }),
  );
  standin = spawn(process.execPath, [join(STANDIN, "server.mjs"), join(dir, "identity.json")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await new Promise<string>((done) =>
    standin.stdout?.once("data", (chunk: Buffer) => done(chunk.toString())),
  );
  ready = JSON.parse(existsSync(readyFile) ? readFileSync(readyFile, "utf8") : line) as Ready;
  server = await startServer({
    settings: { issuer: ready.issuer, audience: ready.audience, jwks: ready.jwks_uri },
  });
});

afterAll(async () => {
  await server?.dispose();
  standin?.kill("SIGTERM");
  if (dir !== undefined) rmSync(dir, { recursive: true, force: true });
});

describe("tokens of the identity stand-in", () => {
  it("are accepted for REST and the hub, and name the person", async () => {
    const token = await signIn();
    const state = await call(server.url, "GET", "/state", { token });
    expect(state.status).toBe(200);
    expect((state.body as { people: { name: string }[] }).people).toEqual([
      { id: expect.any(String), name: "Test Person" },
    ]);
    const hub = hubConnection(server.url, () => token);
    await hub.start();
    expect(await hub.invoke("Presence")).toMatchObject({ people: [] });
    await hub.stop();
  });

  it("are refused once changed", async () => {
    const token = await signIn();
    const [head, payload, signature] = token.split(".") as [string, string, string];
    const claims = JSON.parse(Buffer.from(payload, "base64url").toString()) as Record<string, unknown>;
    const forged = `${head}.${Buffer.from(JSON.stringify({ ...claims, oid: "someone-else" })).toString("base64url")}.${signature}`;
    expect((await call(server.url, "GET", "/state", { token: forged })).status).toBe(401);
  });
});
