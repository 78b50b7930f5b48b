// The data file holds everybody's to-dos: only the server's own user may read it, whatever the umask the
// server was started with, and also a file an older server made with wider rights.

import { chmodSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";

const modeOf = (path: string): string => (statSync(path).mode & 0o777).toString(8);

describe("the data file", () => {
  it.each(["000", "022", "077"])("is 600 with its log beside it, started under umask %s", async (umask) => {
    const before = process.umask(parseInt(umask, 8));
    const server = await startServer().finally(() => process.umask(before));
    try {
      const token = await server.signer.token("ann");
      const body = { id: newId(), name: "W", members: [], todos: [] };
      expect((await call(server.url, "POST", "/workspaces", { token, body })).status).toBe(200);
      for (const file of ["data.sqlite", "data.sqlite-wal", "data.sqlite-shm"])
        expect([file, modeOf(join(server.dir, file))]).toEqual([file, "600"]);
    } finally {
      await server.dispose();
    }
  });

  it("is made 600 when an older server left it readable by others", async () => {
    const first = await startServer();
    await first.stop();
    chmodSync(join(first.dir, "data.sqlite"), 0o644);
    const second = await first.restart();
    try {
      expect(modeOf(join(second.dir, "data.sqlite"))).toBe("600");
    } finally {
      await second.dispose();
    }
  });
});
