// A full disk for the server's data file without root: a file size limit (RLIMIT_FSIZE) set on the
// running server with prlimit. Node ignores SIGXFSZ, so a write past the limit fails with EFBIG, as one
// on a full disk fails with ENOSPC; reads go on. The hard limit stays unlimited, so it can be lifted.

import { execFileSync } from "node:child_process";

/** Far below any data file's size: every write that reaches a data file fails. */
export const FULL = 4096;

export function limitFileSize(pid: number, bytes: number | "unlimited"): void {
  execFileSync("prlimit", ["--pid", String(pid), `--fsize=${bytes}:unlimited`]);
}
