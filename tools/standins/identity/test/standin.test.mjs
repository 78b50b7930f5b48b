// The identity stand-in as its users see it: a sign-in by code with PKCE, refresh with rotation,
// the switched answers, the count, the key set, and the stand-in browser.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { createLocalJWKSet, decodeJwt, jwtVerify } from "jose";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../../../..");
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "identity-standin-"));
const SECOND = {
  oid: "5b0c2d1e-2222-4333-8444-555566667777",
  name: "Second Person",
  preferred_username: "second.person@example.org",
  groups: ["tasklark-members"],
};
let server;
let ready;
let ca;

function call(method, url, { form, json, timeout } = {}) {
  const body = form ? new URLSearchParams(form).toString() : json ? JSON.stringify(json) : undefined;
  const headers = {};
  if (form) headers["content-type"] = "application/x-www-form-urlencoded";
  if (json) headers["content-type"] = "application/json";
  return new Promise((resolve, reject) => {
    const req = https.request(
      new URL(url, ready.base),
      { method, ca, headers, timeout, agent: false },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          let parsed;
          try {
            parsed = JSON.parse(text);
          } catch {
            parsed = undefined;
          }
          resolve({ status: res.statusCode, headers: res.headers, text, json: parsed });
        });
      },
    );
    req.on("timeout", () => req.destroy(new Error("timed out")));
    req.on("error", reject);
    req.end(body);
  });
}

const tenantPath = (rest) => `/${ready.tenant}/oauth2/v2.0/${rest}`;
const token = (form) => call("POST", tenantPath("token"), { form: { client_id: ready.client_id, ...form } });
const setAnswer = (json) => call("POST", "/_control/token", { json });

function pkce() {
  const verifier = randomBytes(32).toString("base64url");
  return { verifier, challenge: createHash("sha256").update(verifier).digest("base64url") };
}

async function authorize(params) {
  const query = new URLSearchParams({
    client_id: ready.client_id,
    response_type: "code",
    redirect_uri: "http://localhost:50123",
    response_mode: "query",
    scope: "api://tasklark-sync/access_as_user openid profile offline_access",
    code_challenge_method: "S256",
    state: "st8",
    prompt: "select_account",
    ...params,
  });
  return call("GET", `${tenantPath("authorize")}?${query}`);
}

async function signIn(params = {}) {
  const { verifier, challenge } = pkce();
  const answer = await authorize({ code_challenge: challenge, ...params });
  assert.equal(answer.status, 302);
  const back = new URL(answer.headers.location);
  return { code: back.searchParams.get("code"), verifier };
}

before(async () => {
  execFileSync(path.join(root, "tools/standins/tls/make-test-ca.sh"), [dir]);
  ca = fs.readFileSync(path.join(dir, "ca.crt"));
  fs.writeFileSync(
    path.join(dir, "config.json"),
    JSON.stringify({ tls_dir: dir, slow_ms: 60000, people: [SECOND] }),
  );
  server = spawn(process.execPath, [path.join(here, "..", "server.mjs"), path.join(dir, "config.json")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  ready = await new Promise((resolve) => {
    let text = "";
    server.stdout.on("data", (c) => {
      text += c;
      if (text.includes("\n")) resolve(JSON.parse(text));
    });
  });
});

after(() => {
  server.kill();
  fs.rmSync(dir, { recursive: true, force: true });
});

beforeEach(async () => {
  await call("POST", "/_control/reset");
});

describe("authorize", () => {
  test("signs the person in and redirects with code and state", async () => {
    const { challenge } = pkce();
    const answer = await authorize({ code_challenge: challenge, redirect_uri: "http://localhost:50123" });
    const back = new URL(answer.headers.location);
    assert.equal(`${back.origin}${back.pathname}`, "http://localhost:50123/");
    assert.deepEqual([...back.searchParams.keys()], ["code", "state"]);
    assert.equal(back.searchParams.get("state"), "st8");
  });

  test("refuses what a real tenant refuses", async () => {
    const { challenge } = pkce();
    const cases = [
      [{ client_id: "other" }, 400, null],
      [{ redirect_uri: "https://example.org/" }, 400, null],
      [{ code_challenge_method: "plain" }, 302, "invalid_request"],
      [{ code_challenge: "" }, 302, "invalid_request"],
      [{ response_type: "token" }, 302, "invalid_request"],
    ];
    for (const [params, status, error] of cases) {
      const answer = await authorize({ code_challenge: challenge, ...params });
      assert.equal(answer.status, status, JSON.stringify(params));
      if (error) assert.equal(new URL(answer.headers.location).searchParams.get("error"), error);
    }
  });
});

describe("token", () => {
  test("redeems a code once, with the matching verifier and redirect address", async () => {
    const redeem = (s, wrong = {}) =>
      token({
        grant_type: "authorization_code",
        code: s.code,
        redirect_uri: "http://localhost:50123",
        code_verifier: s.verifier,
        ...wrong,
      });
    const cases = [
      [{ code_verifier: pkce().verifier }, "invalid_grant"],
      [{ code_verifier: "short" }, "invalid_grant"],
      [{ redirect_uri: "http://localhost:50124" }, "invalid_grant"],
      [{ code: "unknown" }, "invalid_grant"],
      [{ client_id: "other" }, "unauthorized_client"],
      [{ grant_type: "password" }, "unsupported_grant_type"],
    ];
    for (const [wrong, error] of cases) {
      const refused = await redeem(await signIn(), wrong);
      assert.deepEqual([refused.status, refused.json.error], [400, error], JSON.stringify(wrong));
    }
    const session = await signIn();
    const ok = await redeem(session);
    assert.equal(ok.status, 200, ok.text);
    assert.deepEqual(Object.keys(ok.json).sort(), [
      "access_token",
      "expires_in",
      "ext_expires_in",
      "id_token",
      "refresh_token",
      "scope",
      "token_type",
    ]);
    const claims = decodeJwt(ok.json.id_token);
    assert.equal(claims.aud, ready.client_id);
    assert.equal(claims.name, "Test Person");
    assert.equal(claims.preferred_username, "test.person@example.org");
    assert.ok(claims.oid);
    assert.equal((await redeem(session)).json.error, "invalid_grant");
  });

  test("signs in the person the login_hint names, also on refresh; an unknown one is refused", async () => {
    const cases = [
      [{}, "Test Person"],
      [{ login_hint: "test.person@example.org" }, "Test Person"],
      [{ login_hint: SECOND.preferred_username }, SECOND.name],
    ];
    for (const [params, name] of cases) {
      const { code, verifier } = await signIn(params);
      const first = await token({
        grant_type: "authorization_code",
        code,
        redirect_uri: "http://localhost:50123",
        code_verifier: verifier,
      });
      const refreshed = await token({ grant_type: "refresh_token", refresh_token: first.json.refresh_token });
      const names = [first, refreshed]
        .flatMap((a) => [a.json.access_token, a.json.id_token])
        .map((t) => decodeJwt(t).name);
      assert.deepEqual(names, [name, name, name, name], JSON.stringify(params));
    }
    const unknown = await authorize({ code_challenge: pkce().challenge, login_hint: "nobody@example.org" });
    assert.equal(unknown.status, 400);
    assert.equal(unknown.headers.location, undefined);
  });

  test("rotates refresh tokens: each works once", async () => {
    const { code, verifier } = await signIn();
    const first = await token({
      grant_type: "authorization_code",
      code,
      redirect_uri: "http://localhost:50123",
      code_verifier: verifier,
    });
    const scope = "api://tasklark-sync/access_as_user openid profile offline_access";
    const second = await token({
      grant_type: "refresh_token",
      refresh_token: first.json.refresh_token,
      scope,
    });
    assert.equal(second.status, 200);
    assert.notEqual(second.json.refresh_token, first.json.refresh_token);
    const replay = await token({
      grant_type: "refresh_token",
      refresh_token: first.json.refresh_token,
      scope,
    });
    assert.deepEqual([replay.status, replay.json.error], [400, "invalid_grant"]);
    const third = await token({
      grant_type: "refresh_token",
      refresh_token: second.json.refresh_token,
      scope,
    });
    assert.equal(third.status, 200);
  });

  test("access tokens verify against the key set with issuer, audience and groups", async () => {
    const { code, verifier } = await signIn();
    const answer = await token({
      grant_type: "authorization_code",
      code,
      redirect_uri: "http://localhost:50123",
      code_verifier: verifier,
    });
    const jwks = (await call("GET", ready.jwks_uri)).json;
    const { payload } = await jwtVerify(answer.json.access_token, createLocalJWKSet(jwks), {
      issuer: ready.issuer,
      audience: ready.audience,
    });
    assert.deepEqual(payload.groups, ["tasklark-members"]);
    assert.equal(payload.name, "Test Person");
    assert.equal(payload.exp - payload.iat, answer.json.expires_in);
    const discovery = (await call("GET", `/${ready.tenant}/v2.0/.well-known/openid-configuration`)).json;
    assert.equal(discovery.jwks_uri, ready.jwks_uri);
  });

  test("answers as switched, for the given number of requests", async () => {
    const cases = [
      ["invalid_grant", 400, { error: "invalid_grant" }],
      ["interaction_required", 400, { error: "interaction_required" }],
      ["error", 503, { error: "temporarily_unavailable", error_description: "The service is busy." }],
      ["error_without_description", 400, { error: "temporarily_unavailable" }],
    ];
    for (const [answer, status, body] of cases) {
      await setAnswer({ answer, times: 1 });
      const got = await token({ grant_type: "refresh_token", refresh_token: "x" });
      assert.equal(got.status, status, answer);
      for (const [k, v] of Object.entries(body)) assert.equal(got.json[k], v, answer);
      if (!body.error_description)
        assert.equal("error_description" in got.json, answer !== "error_without_description");
      const next = await token({ grant_type: "refresh_token", refresh_token: "x" });
      assert.equal(next.json.error_description, "The refresh token is not valid.", "back to normal");
    }
    await setAnswer({ answer: "bad_gateway" });
    for (let i = 0; i < 2; i += 1) {
      const got = await token({});
      assert.equal(got.status, 502);
      assert.match(got.headers["content-type"], /text\/html/);
      assert.equal(got.json, undefined);
    }
    assert.equal((await setAnswer({ answer: "nonsense" })).status, 400);
  });

  test("a slow answer outlasts the client", async () => {
    await setAnswer({ answer: "slow" });
    await assert.rejects(call("POST", tenantPath("token"), { form: {}, timeout: 300 }), /timed out/);
  });

  test("counts every token request", async () => {
    await Promise.all([token({}), token({}), token({ grant_type: "refresh_token" })]);
    await setAnswer({ answer: "invalid_grant" });
    await token({});
    const stats = (await call("GET", "/_control/stats")).json;
    assert.equal(stats.token_requests, 4);
  });
});

// Runs the stand-in browser at `address`; answers its exit code and the pages it logged.
async function browse(address, logName) {
  const logFile = path.join(dir, logName);
  const browser = spawn(process.execPath, [path.join(here, "..", "browser.mjs"), address], {
    env: { ...process.env, TASKLARK_TEST_CA_FILE: path.join(dir, "ca.crt"), STANDIN_BROWSER_LOG: logFile },
    stdio: "inherit",
  });
  const code = await new Promise((ok) => browser.on("exit", ok));
  const pages = fs
    .readFileSync(logFile, "utf8")
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  return { code, pages };
}

describe("browser", () => {
  test("follows a local page's refresh to the authorize address, as the program hands it over", async () => {
    const seen = [];
    const listener = http.createServer((req, res) => {
      seen.push(req.url);
      res.end("signed in");
    });
    await new Promise((ok) => listener.listen(0, "127.0.0.1", ok));
    const query = new URLSearchParams({
      client_id: ready.client_id,
      response_type: "code",
      redirect_uri: `http://127.0.0.1:${listener.address().port}`,
      scope: "openid",
      code_challenge: pkce().challenge,
      code_challenge_method: "S256",
      state: "xyz",
    });
    const page = path.join(dir, "forward.html");
    const to = `${ready.base}${tenantPath("authorize")}?${query}`.replace(/&/g, "&amp;");
    fs.writeFileSync(page, `<!doctype html><meta http-equiv=refresh content="0;url=${to}"><a href="${to}">go</a>`);
    const { code, pages } = await browse(`file://${page}`, "forward.log");
    listener.close();
    assert.equal(code, 0);
    assert.deepEqual(pages.map((p) => p.status), [200, 302, 200]);
    assert.match(seen[0], /^\/\?code=[\w-]+&state=xyz$/);
  });

  test("follows the redirects to the loopback port and records the pages", async () => {
    const seen = [];
    const listener = http.createServer((req, res) => {
      seen.push(req.url);
      res.writeHead(200, { "content-type": "text/html" });
      res.end("signed in");
    });
    await new Promise((ok) => listener.listen(0, "127.0.0.1", ok));
    const { port } = listener.address();
    const { challenge } = pkce();
    const query = new URLSearchParams({
      client_id: ready.client_id,
      response_type: "code",
      redirect_uri: `http://127.0.0.1:${port}`,
      scope: "openid offline_access",
      code_challenge: challenge,
      code_challenge_method: "S256",
      state: "abc",
    });
    const logFile = path.join(dir, "browser.log");
    const browser = spawn(
      process.execPath,
      [path.join(here, "..", "browser.mjs"), `${ready.base}${tenantPath("authorize")}?${query}`],
      {
        env: {
          ...process.env,
          TASKLARK_TEST_CA_FILE: path.join(dir, "ca.crt"),
          STANDIN_BROWSER_LOG: logFile,
        },
        stdio: "inherit",
      },
    );
    const code = await new Promise((ok) => browser.on("exit", ok));
    listener.close();
    assert.equal(code, 0);
    assert.equal(seen.length, 1);
    assert.match(seen[0], /^\/\?code=[\w-]+&state=abc$/);
    const pages = fs
      .readFileSync(logFile, "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l));
    assert.deepEqual(
      pages.map((p) => p.status),
      [302, 200],
    );
    assert.equal(pages[1].body, "signed in");
  });
});
