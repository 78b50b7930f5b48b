// A throw-away Redis on a unix socket in a temporary folder (no TCP port, nothing kept on disk); it can
// be stopped and started again on the same socket, as a bus connection cut and restored.

import { spawn } from "node:child_process";
import type { ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface TestRedis {
  /** The `redisUrl` setting for it. */
  readonly url: string;
  stop(): Promise<void>;
  start(): Promise<void>;
  dispose(): Promise<void>;
}

export async function startRedis(): Promise<TestRedis> {
  const dir = mkdtempSync(join(tmpdir(), "tasklark-redis-"));
  const socket = join(dir, "redis.sock");
  let child: ChildProcess | undefined;
  const start = async (): Promise<void> => {
    const started = spawn(
      "redis-server",
      [
        "--port",
        "0",
        "--unixsocket",
        socket,
        "--unixsocketperm",
        "700",
        "--save",
        "",
        "--appendonly",
        "no",
        "--dir",
        dir,
      ],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    child = started;
    let output = "";
    await new Promise<void>((done, fail) => {
      const onData = (chunk: Buffer): void => {
        output += chunk.toString();
        if (/ready to accept connections/i.test(output) && existsSync(socket)) {
          started.stdout?.off("data", onData);
          started.stdout?.resume();
          done();
        }
      };
      started.stdout?.on("data", onData);
      started.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
      started.once("exit", (code) => fail(new Error(`redis-server exited (${code}):\n${output}`)));
      started.once("error", fail);
    });
  };
  const stop = async (): Promise<void> => {
    const running = child;
    child = undefined;
    if (running === undefined || running.exitCode !== null) return;
    const exited = new Promise((done) => running.once("exit", done));
    running.kill("SIGKILL");
    await exited;
    rmSync(socket, { force: true });
  };
  await start();
  return {
    url: `unix://${socket}`,
    stop,
    start,
    async dispose() {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
