// The program's built-in release notes, as the host hands them to the page, and the part of them that
// "What's new" shows after an update.

import { invoke } from "../shell";
import { isNewerMinor } from "./minorVersion";

export interface ReleaseEntry {
  readonly version: string;
  readonly notes: string;
}

const isEntry = (value: unknown): value is ReleaseEntry =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as { version?: unknown }).version === "string" &&
  typeof (value as { notes?: unknown }).notes === "string";

/**
 * The host answers the notes as one JSON string holding a JSON array. Throws when the answer is no
 * such text; entries that are not a version and notes pair are left out rather than drawn half.
 */
export function parseReleaseNotes(answer: unknown): ReleaseEntry[] {
  if (typeof answer !== "string") throw new Error("the release notes are not a text");
  const entries: unknown = JSON.parse(answer);
  if (!Array.isArray(entries)) throw new Error("the release notes are not a list");
  return entries.filter(isEntry).map(({ version, notes }) => ({ version, notes }));
}

export async function loadReleaseNotes(): Promise<ReleaseEntry[]> {
  return parseReleaseNotes(await invoke<unknown>("get_versions_json"));
}

/** With a since-version, the entries of a newer minor number in stored order; without one, all. */
export function shownEntries(entries: readonly ReleaseEntry[], sinceVersion: string | null): ReleaseEntry[] {
  if (sinceVersion === null) return [...entries];
  return entries.filter((entry) => isNewerMinor(entry.version, sinceVersion));
}
