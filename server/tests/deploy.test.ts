// The deployment example of deploy/: two instances (the template unit) behind the proxy's own
// configuration, which sends requests round the instances with no stickiness, so that a hub client's
// negotiation and its WebSocket reach different instances.

import { spawn, spawnSync } from "node:child_process";
import type { ChildProcess } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { HubConnection } from "@microsoft/signalr";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Inbox, call, hubConnection, newId } from "./support/client.ts";
import { startCluster } from "./support/cluster.ts";
import type { Cluster } from "./support/cluster.ts";
import { startRedis } from "./support/redis.ts";
import type { TestRedis } from "./support/redis.ts";
import { tlsDir } from "./support/server.ts";

const DEPLOY = resolve(import.meta.dirname, "../deploy");
const hasNginx = spawnSync("nginx", ["-v"]).status === 0;
const hasSystemdAnalyze = spawnSync("systemd-analyze", ["--version"]).status === 0;

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
}

/** The example's site with this run's ports, certificates and folder, inside a whole nginx.conf. */
function nginxConf(dir: string, port: number, backends: readonly number[]): string {
  const tls = tlsDir();
  let ports = [...backends];
  const site = readFileSync(join(DEPLOY, "tasklark-sync.nginx.conf"), "utf8")
    .replace(/server 127\.0\.0\.1:\d+/g, () => `server 127.0.0.1:${ports.shift() ?? 0}`)
    .replace("listen 443 ssl;", `listen 127.0.0.1:${port} ssl;`)
    .replace("listen [::]:443 ssl;", "")
    .replaceAll("sync.example.org", "localhost")
    .replace("/etc/tasklark-server/tls.crt", join(tls, "server.crt"))
    .replace("/etc/tasklark-server/tls.key", join(tls, "server.key"))
    .replace("/etc/ssl/certs/ca-certificates.crt", join(tls, "ca.crt"));
  expect(ports).toEqual([]);
  ports = [];
  const temp = ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"]
    .map((kind) => `${kind}_temp_path ${join(dir, kind)};`)
    .join("\n  ");
  return `daemon off;\nworker_processes 1;\nerror_log ${join(dir, "error.log")};\npid ${join(dir, "nginx.pid")};
events {}
http {
  access_log off;
  ${temp}
${site}
}
`;
}

let redis: TestRedis;
let cluster: Cluster;
let proxy: ChildProcess | undefined;
let proxyUrl: string;
let dir: string;
const open: HubConnection[] = [];

beforeAll(async () => {
  if (!hasNginx) return;
  redis = await startRedis();
  // Behind the proxy every connection comes from its address.
  cluster = await startCluster(2, { bus: "redis", redisUrl: redis.url, maxConnectionsPerAddress: 100_000 });
  dir = mkdtempSync(join(tmpdir(), "tasklark-proxy-"));
  chmodSync(dir, 0o755);
  const port = await freePort();
  const backends = cluster.instances.map((instance) => Number(new URL(instance.url).port));
  writeFileSync(join(dir, "nginx.conf"), nginxConf(dir, port, backends));
  const check = spawnSync("nginx", ["-t", "-p", dir, "-c", join(dir, "nginx.conf")], { encoding: "utf8" });
  expect(check.stderr).toContain("test is successful");
  proxy = spawn("nginx", ["-p", dir, "-c", join(dir, "nginx.conf")], { stdio: "ignore" });
  proxyUrl = `https://localhost:${port}`;
  // Ready once it answers.
  for (;;) {
    const answer = await fetch(`${proxyUrl}/api/config`).catch(() => null);
    if (answer !== null) break;
    await new Promise((wait) => setTimeout(wait, 50));
  }
});

afterAll(async () => {
  await Promise.all(open.splice(0).map((connection) => connection.stop()));
  if (proxy !== undefined) {
    const exited = new Promise((done) => proxy?.once("exit", done));
    proxy.kill("SIGTERM");
    await exited;
  }
  await cluster?.dispose();
  await redis?.dispose();
  if (dir !== undefined) rmSync(dir, { recursive: true, force: true });
});

describe("two instances behind the example proxy", () => {
  it.skipIf(!hasNginx)(
    "connect hub clients whose WebSocket reaches another instance than their negotiation, and tell them of changes",
    async () => {
      const connect = async (user: string) => {
        const hub = hubConnection(proxyUrl, () => cluster.signer.token(user));
        const changed = new Inbox<[string, number]>(hub, "changed");
        await hub.start();
        open.push(hub);
        return changed;
      };
      // Round the instances, request by request: each negotiation's WebSocket goes to the other instance.
      const clients = [];
      for (const user of ["ann", "bob", "ann", "bob"]) clients.push(await connect(user));
      const id = newId();
      const made = await call(proxyUrl, "POST", "/workspaces", {
        token: await cluster.signer.token("ann"),
        body: { id, name: "Through the proxy", members: ["bob"], todos: [] },
      });
      expect(made.status).toBe(200);
      const version = (made.body as { version: number }).version;
      await Promise.all(
        clients.map((changed) =>
          changed.until((items) => items.some(([got, v]) => got === id && v === version)),
        ),
      );
      // Requests alternate: the four negotiations reached one instance, so the WebSockets the other.
      const negotiate = /"path":"\/api\/changes\/negotiate"/g;
      await Promise.race(
        cluster.instances.map((instance) => instance.outputMatching(/(negotiate[\s\S]*){4}/)),
      );
      const counts = cluster.instances.map((instance) => instance.output().match(negotiate)?.length ?? 0);
      expect([...counts].sort()).toEqual([0, 4]);
    },
  );
});

describe("the template unit", () => {
  it.skipIf(!hasSystemdAnalyze)("passes systemd-analyze verify as an instance, without a warning", () => {
    const units = mkdtempSync(join(tmpdir(), "tasklark-units-"));
    try {
      mkdirSync(units, { recursive: true });
      const unit = join(units, "tasklark-server@8801.service");
      copyFileSync(join(DEPLOY, "tasklark-server@.service"), unit);
      const result = spawnSync("systemd-analyze", ["verify", unit], { encoding: "utf8" });
      expect(result.stdout + result.stderr).toBe("");
      expect(result.status).toBe(0);
    } finally {
      rmSync(units, { recursive: true, force: true });
    }
  });
});
