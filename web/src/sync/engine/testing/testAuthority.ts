// Vitest global setup: one throw-away certificate authority for the run. Node reads
// NODE_EXTRA_CA_CERTS when a process starts, so it is set here, before the test workers start.

import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const TLS_DIR_VARIABLE = "TASKLARK_TEST_TLS_DIR";

export function makeTestAuthority(): string {
  const dir = mkdtempSync(join(tmpdir(), "tasklark-engine-tls-"));
  execFileSync(resolve(import.meta.dirname, "../../../../../tools/standins/tls/make-test-ca.sh"), [dir]);
  return dir;
}

export default function setup(): () => void {
  const dir = makeTestAuthority();
  process.env["NODE_EXTRA_CA_CERTS"] = join(dir, "ca.crt");
  process.env[TLS_DIR_VARIABLE] = dir;
  return () => rmSync(dir, { recursive: true, force: true });
}

/**
 * Runs a command's `main` in a process that trusts a test authority made for it: without one in the
 * environment the command runs itself again with one.
 */
export async function runTrustingTestAuthority(main: (tlsDir: string) => Promise<number>): Promise<void> {
  const given = process.env[TLS_DIR_VARIABLE];
  if (given !== undefined) {
    process.exitCode = await main(given);
    return;
  }
  const dir = makeTestAuthority();
  const run = spawnSync(process.execPath, [...process.execArgv, ...process.argv.slice(1)], {
    stdio: "inherit",
    env: { ...process.env, NODE_EXTRA_CA_CERTS: join(dir, "ca.crt"), [TLS_DIR_VARIABLE]: dir },
  });
  rmSync(dir, { recursive: true, force: true });
  process.exitCode = run.status ?? 1;
}
