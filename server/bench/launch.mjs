// npm run bench: makes a throw-away certificate authority, then runs the benchmark in a process that
// trusts it (Node reads NODE_EXTRA_CA_CERTS only at start-up). A first argument NAME.bench.ts runs that
// benchmark of bench/ in place of the hub's.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const here = import.meta.dirname;
const named = process.argv[2]?.endsWith(".bench.ts") === true;
const bench = named ? (process.argv[2] ?? "") : "hub.bench.ts";
const args = process.argv.slice(named ? 3 : 2);
const dir = mkdtempSync(join(tmpdir(), "tasklark-bench-"));
try {
  execFileSync(resolve(here, "../../tools/standins/tls/make-test-ca.sh"), [join(dir, "tls")]);
  const run = spawnSync(process.execPath, ["--import", "tsx", join(here, bench), ...args], {
    stdio: "inherit",
    env: { ...process.env, NODE_EXTRA_CA_CERTS: join(dir, "tls", "ca.crt"), TASKLARK_BENCH_DIR: dir },
  });
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(dir, { recursive: true, force: true });
}
