// One throw-away certificate authority for the whole run. Test processes trust it through
// NODE_EXTRA_CA_CERTS, which Node reads at start-up: it is set here, before the test workers start.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export default function setup(): () => void {
  const dir = mkdtempSync(join(tmpdir(), "tasklark-server-tls-"));
  execFileSync(resolve(import.meta.dirname, "../../../tools/standins/tls/make-test-ca.sh"), [dir]);
  process.env["NODE_EXTRA_CA_CERTS"] = join(dir, "ca.crt");
  process.env["TASKLARK_TEST_TLS_DIR"] = dir;
  return () => rmSync(dir, { recursive: true, force: true });
}
