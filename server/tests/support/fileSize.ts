// Ways to make the server's data file unwritable while it runs, without a small file system to fill:
// - full: a file size limit (RLIMIT_FSIZE) set on the running server with prlimit. Node ignores SIGXFSZ,
//   so a write past the limit fails with EFBIG, as one on a full disk fails with ENOSPC. The hard limit
//   stays unlimited, so it can be lifted.
// - read-only: the immutable flag (chattr +i), which fails every write with EPERM, also through the
//   descriptors SQLite holds open (permissions would not: they are checked at open, and root ignores
//   them). Setting it needs CAP_LINUX_IMMUTABLE and a file system that has the flag.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** Far below any data file's size: every write that reaches a data file fails. */
export const FULL = 4096;

export function limitFileSize(pid: number, bytes: number | "unlimited"): void {
  execFileSync("prlimit", ["--pid", String(pid), `--fsize=${bytes}:unlimited`]);
}

/** The data file and its write-ahead log (the -shm file is mapped, not written). */
const DATA_FILES = ["data.sqlite", "data.sqlite-wal"];

export function setImmutable(dir: string, on: boolean): void {
  execFileSync("chattr", [on ? "+i" : "-i", ...DATA_FILES.map((name) => join(dir, name))]);
}

/** Whether this machine lets the tests set the immutable flag in the temporary folder. */
export function canSetImmutable(): boolean {
  const dir = mkdtempSync(join(tmpdir(), "tasklark-immutable-"));
  const file = join(dir, "probe");
  writeFileSync(file, "");
  try {
    execFileSync("chattr", ["+i", file], { stdio: "ignore" });
    execFileSync("chattr", ["-i", file], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
