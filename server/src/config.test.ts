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
  ])("refuses %s", (_name, settings, message) => {
    expect(() => loadConfig(["--config", file(settings)])).toThrow(ConfigError);
    expect(() => loadConfig(["--config", file(settings)])).toThrow(message);
  });

  it("refuses unknown flags and flags without a value", () => {
    expect(() => loadConfig(["--config", file(complete), "--colour", "x"])).toThrow(/Unknown flag/);
    expect(() => loadConfig(["--config", file(complete), "--port"])).toThrow(/needs a value/);
  });
});
