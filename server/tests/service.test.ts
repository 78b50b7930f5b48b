// The systemd unit (deploy/tasklark-server.service) as the README installs it: systemd's own check
// finds nothing to say, its command line serves with systemd's folders made here, and the README's
// online backup of the running server restores to a server that has every answered change.

import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { SIGN_IN, startProcess, tlsDir } from "./support/server.ts";
import type { ServerProcess } from "./support/server.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "./support/tokens.ts";

const UNIT = resolve(import.meta.dirname, "../deploy/tasklark-server.service");
const hasSystemdAnalyze = spawnSync("systemd-analyze", ["--version"]).status === 0;
const hasSqlite = spawnSync("sqlite3", ["--version"]).status === 0;

function unitValues(key: string): string[] {
  return readFileSync(UNIT, "utf8")
    .split("\n")
    .filter((line) => line.startsWith(`${key}=`))
    .map((line) => line.slice(key.length + 1));
}

const dirs: string[] = [];
const servers: ServerProcess[] = [];
afterAll(async () => {
  for (const server of servers) await server.stop();
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
});

/** The unit's command line with systemd's folders (%S state, %d credentials) and /etc under `root`. */
function unitArgs(root: string): string[] {
  const [execStart] = unitValues("ExecStart");
  const words = (execStart ?? "").split(" ");
  expect(words.slice(0, 2)).toEqual(["/usr/bin/node", "/opt/tasklark-server/dist/main.js"]);
  return words.slice(2).map((word) =>
    word
      .replaceAll("%S", join(root, "var/lib"))
      .replaceAll("%d", join(root, "credentials"))
      .replace(/^\/etc\//, `${root}/etc/`),
  );
}

/** The folders systemd makes for the unit, and the configuration of the README. */
async function serviceRoot(): Promise<{ root: string; signer: Awaited<ReturnType<typeof makeSigner>> }> {
  const root = mkdtempSync(join(tmpdir(), "tasklark-service-"));
  dirs.push(root);
  const etc = join(root, "etc/tasklark-server");
  for (const dir of [etc, join(root, "var/lib/tasklark-server"), join(root, "credentials")])
    mkdirSync(dir, { recursive: true });
  const [credential] = unitValues("LoadCredential");
  expect(credential).toBe("tls.key:/etc/tasklark-server/tls.key");
  copyFileSync(join(tlsDir(), "server.key"), join(root, "credentials/tls.key"));
  copyFileSync(join(tlsDir(), "server.crt"), join(etc, "tls.crt"));
  const signer = await makeSigner();
  writeFileSync(
    join(etc, "config.json"),
    JSON.stringify({
      port: 0,
      tlsCert: "tls.crt",
      issuer: ISSUER,
      audience: AUDIENCE,
      jwks: signer.writeJwks(etc),
      group: GROUP,
      signIn: SIGN_IN,
    }),
  );
  return { root, signer };
}

describe("the systemd unit", () => {
  it.skipIf(!hasSystemdAnalyze)("passes systemd-analyze verify without a warning", () => {
    const result = spawnSync("systemd-analyze", ["verify", UNIT], { encoding: "utf8" });
    expect(result.stdout + result.stderr).toBe("");
    expect(result.status).toBe(0);
  });

  it.skipIf(!hasSqlite)(
    "serves from its command line; an online backup taken under writes restores every answered change",
    async () => {
      const { root, signer } = await serviceRoot();
      const dataFile = join(root, "var/lib/tasklark-server/sync.sqlite");
      const server = await startProcess(unitArgs(root));
      servers.push(server);
      const ann = await signer.token("ann", { name: "Ann" });
      const id = newId();
      const put = (n: number) =>
        call(server.url, "POST", `/workspaces/${id}/ops`, {
          token: ann,
          body: {
            ops: [{ type: "put", id: n, parentId: null, new: true, fields: { text: `t${n}`, done: false } }],
          },
        });
      expect(
        (
          await call(server.url, "POST", "/workspaces", {
            token: ann,
            body: { id, name: "Kept", members: [], todos: [] },
          })
        ).status,
      ).toBe(200);
      for (let n = 1; n <= 20; n++) expect((await put(n)).status).toBe(200);

      // The README's command, while more batches stream in.
      const backup = join(root, "backup.sqlite");
      const during = Array.from({ length: 20 }, (_, n) => put(21 + n));
      execFileSync("sqlite3", [dataFile, `.backup '${backup}'`]);
      expect((await Promise.all(during)).every((answer) => answer.status === 200)).toBe(true);
      expect(execFileSync("sqlite3", [backup, "PRAGMA integrity_check"], { encoding: "utf8" }).trim()).toBe(
        "ok",
      );

      // Restored into a new state folder: the 20 changes answered before the backup, at least.
      const restored = await serviceRoot();
      copyFileSync(backup, join(restored.root, "var/lib/tasklark-server/sync.sqlite"));
      copyFileSync(
        join(root, "etc/tasklark-server/jwks.json"),
        join(restored.root, "etc/tasklark-server/jwks.json"),
      );
      const second = await startProcess(unitArgs(restored.root));
      servers.push(second);
      const workspace = await call(second.url, "GET", `/workspaces/${id}`, { token: ann });
      expect(workspace.status).toBe(200);
      const texts = (workspace.body as { todos: { text: string }[] }).todos.map((todo) => todo.text);
      for (let n = 1; n <= 20; n++) expect(texts).toContain(`t${n}`);
    },
  );
});
