// npm run bench: makes a throw-away certificate authority, then runs the benchmark in a process that
// trusts it (Node reads NODE_EXTRA_CA_CERTS only at start-up).
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const here = import.meta.dirname;
const dir = mkdtempSync(join(tmpdir(), "tasklark-bench-"));
try {
  execFileSync(resolve(here, "../../tools/standins/tls/make-test-ca.sh"), [join(dir, "tls")]);
  const run = spawnSync(
    process.execPath,
    ["--import", "tsx", join(here, "hub.bench.ts"), ...process.argv.slice(2)],
    {
      stdio: "inherit",
      env: { ...process.env, NODE_EXTRA_CA_CERTS: join(dir, "tls", "ca.crt"), TASKLARK_BENCH_DIR: dir },
    },
  );
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(dir, { recursive: true, force: true });
}
