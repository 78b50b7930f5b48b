// Local calendar days differ by zone; run the due-check suite again in a zone with clock changes and in
// one with a half-hour offset.
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("../..", import.meta.url));
const vitest = join(webRoot, "node_modules", "vitest", "vitest.mjs");

function childEnv(zone: string): NodeJS.ProcessEnv {
  const inherited = Object.entries(process.env).filter(([key]) => !key.startsWith("VITEST"));
  return { ...Object.fromEntries(inherited), TZ: zone, NO_COLOR: "1" };
}

describe.each(["America/New_York", "Asia/Kolkata"])("the due check in %s", (zone) => {
  it("passes", { timeout: 60_000 }, () => {
    const run = spawnSync(process.execPath, [vitest, "run", "src/store/dueReset.test.ts"], {
      cwd: webRoot,
      env: childEnv(zone),
      encoding: "utf8",
    });
    expect(run.status, run.stdout + run.stderr).toBe(0);
  });
});
