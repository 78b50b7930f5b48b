// How a storage reads a change's base while it writes a commit in order.

import type { Base } from "./storage.ts";

/**
 * The version a change builds on: a number, "new" for a workspace that must not exist yet, or
 * undefined where it follows a change of the same commit that was left out (so it is left out too).
 */
export function baseVersion(base: Base, taken: readonly (number | null)[]): number | "new" | undefined {
  if (base === null) return "new";
  if (typeof base === "number") return base;
  return taken[base.after] ?? undefined;
}
