// Vitest global setup: one throw-away certificate authority for the run. Node reads
// NODE_EXTRA_CA_CERTS when a process starts, so it is set here, before the test workers start.

import { execFileSync } from "node:child_process";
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
