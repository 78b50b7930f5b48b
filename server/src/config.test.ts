import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { ConfigError, loadConfig } from "./config.ts";

const dir = mkdtempSync(join(tmpdir(), "tasklark-config-"));
const file = (settings: Record<string, unknown>): string => {
  const path = join(dir, `${Math.random()}.json`);
  writeFileSync(path, JSON.stringify(settings));
  return path;
};
const complete = {
  tlsCert: "tls/server.crt",
  tlsKey: "tls/server.key",
  issuer: "https://login.test/t/v2.0",
  audience: "api://sync",
  jwks: "keys.json",
  group: "g-1",
  signIn: { tenantId: "t", clientId: "c", scope: "s" },
};

/** A hub key file of `length` characters (and a line end, which does not count). */
const keyFile = (length: number): string => {
  const path = join(dir, `${Math.random()}.key`);
  writeFileSync(path, `${"k".repeat(length)}\n`);
  return path;
};

describe("loadConfig", () => {
  it("fills the defaults and resolves the file's paths against its folder", () => {
    const config = loadConfig(["--config", file(complete)]);
    expect(config).toMatchObject({
      host: "localhost",
      port: 8787,
      origin: "tasklark://localhost",
      tlsCert: join(dir, "tls/server.crt"),
      jwks: { kind: "file", path: join(dir, "keys.json") },
      group: "g-1",
      keepAliveSeconds: 15,
    });
  });

  it("lets flags win over the file, sign-in settings one by one", () => {
    const config = loadConfig([
      "--config",
      file(complete),
      "--port",
      "0",
      "--data",
      "here.sqlite",
      "--jwks",
      "https://login.test/keys",
      "--group",
      "everyone",
      "--scope",
      "other",
    ]);
    expect(config).toMatchObject({
      port: 0,
      dataFile: resolve("here.sqlite"),
      group: null,
      signIn: { tenantId: "t", scope: "other" },
    });
    expect(config.jwks).toEqual({ kind: "url", url: new URL("https://login.test/keys") });
  });

  it.each([
    ["a missing issuer", { ...complete, issuer: undefined }, /issuer/],
    ["an unknown setting", { ...complete, colour: 1 }, /Unknown setting "colour"/],
    ["a port out of range", { ...complete, port: 70000 }, /port/],
    ["a key set over plain http", { ...complete, jwks: "http://login.test/keys" }, /https/],
    ["an origin with a path", { ...complete, origin: "tasklark://localhost/" }, /origin/],
    [
      "an empty sign-in setting",
      { ...complete, signIn: { tenantId: "", clientId: "c", scope: "s" } },
      /tenantId/,
    ],
    ["no sharing group", { ...complete, group: undefined }, /group/],
    ["a hub key one character too short", { ...complete, hubKeyFile: keyFile(31) }, /at least 32/],
    ["a hub key file that is not there", { ...complete, hubKeyFile: "missing.key" }, /hub key file/],
    ["an unknown storage", { ...complete, storage: "mysql" }, /"storage" must be one of sqlite, postgres/],
    ["PostgreSQL without its database", { ...complete, storage: "postgres" }, /postgresUrl/],
    [
      "a database that is not PostgreSQL's",
      { ...complete, storage: "postgres", postgresUrl: "mysql://h/db" },
      /postgresql:\/\//,
    ],
  ])("refuses %s", (_name, settings, message) => {
    expect(() => loadConfig(["--config", file(settings)])).toThrow(ConfigError);
    expect(() => loadConfig(["--config", file(settings)])).toThrow(message);
  });

  it("reads the hub key from its file, and makes none up when no file is named", () => {
    expect(loadConfig(["--config", file({ ...complete, hubKeyFile: keyFile(32) })]).hubKey).toEqual(
      Buffer.from("k".repeat(32)),
    );
    expect(loadConfig(["--config", file(complete)]).hubKey).toBeNull();
  });

  it("keeps the data in SQLite unless told PostgreSQL and its database", () => {
    expect(loadConfig(["--config", file(complete)])).toMatchObject({ storage: "sqlite", postgresUrl: "" });
    const url = "postgresql://tasklark@/tasklark?host=/run/postgresql";
    expect(
      loadConfig(["--config", file(complete), "--storage", "postgres", "--postgres-url", url]),
    ).toMatchObject({
      storage: "postgres",
      postgresUrl: url,
    });
  });

  it("refuses unknown flags and flags without a value", () => {
    expect(() => loadConfig(["--config", file(complete), "--colour", "x"])).toThrow(/Unknown flag/);
    expect(() => loadConfig(["--config", file(complete), "--port"])).toThrow(/needs a value/);
  });
});
