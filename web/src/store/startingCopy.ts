// Which copy of each kept key the main page starts from: the newer of the host's and local
// storage's by their versions (the host's, the copy of record, when both are as new), as long as the
// to-do list in it can be read. A list that cannot be read is passed over and kept aside.

import { HOST_KEPT_KEYS, HOST_ONLY_KEYS, type HostCopy } from "./hostCopy";
import { repairWorkspaces, type RepairOptions } from "./repair";
import type { StorageLike } from "./storage";
import { KEPT_VERSIONS_KEY, WORKSPACES_KEY } from "./storageKeys";

export type CopySource = "host" | "local storage";

export interface StartingCopy {
  /** The text of record of each kept key. */
  readonly values: Map<string, string>;
  /** The newest version either copy holds of any key: the next write takes the one after. */
  readonly version: number;
  /** The version of each key's text of record. */
  readonly versions: Map<string, number>;
  /** The version of each key's text that local storage holds. */
  readonly localVersions: Map<string, number>;
  /** The kept keys whose text of record the host lacks. */
  readonly hostBehind: Set<string>;
  /** Lists that could not be read, passed over for the other copy (or for an empty list). */
  readonly setAside: readonly { readonly source: CopySource; readonly text: string }[];
  /** The host's words when it could not read its copy. */
  readonly hostError: string | undefined;
}

function read(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function readLocalVersions(local: StorageLike): Map<string, number> {
  const versions = new Map<string, number>();
  try {
    const stored: unknown = JSON.parse(read(local, KEPT_VERSIONS_KEY) ?? "{}");
    if (typeof stored === "object" && stored !== null)
      for (const [key, version] of Object.entries(stored))
        if (HOST_KEPT_KEYS.has(key) && Number.isSafeInteger(version) && version >= 0)
          versions.set(key, version);
  } catch {
    // Unreadable versions: local storage's copies count as the oldest.
  }
  return versions;
}

/**
 * Whether the text is a list the store can show: JSON, a list, and not all of it beyond repair. A
 * list that breaks the reading itself (nested past what it can walk) is not.
 */
export function isReadableList(text: string, options: RepairOptions = {}): boolean {
  try {
    const value: unknown = JSON.parse(text);
    if (value === null || (Array.isArray(value) && value.length === 0)) return true;
    return Array.isArray(value) && repairWorkspaces(value, options).workspaces.length > 0;
  } catch {
    return false;
  }
}

export function startingCopy(
  local: StorageLike,
  host: HostCopy | { readonly error: string },
  options: RepairOptions = {},
): StartingCopy {
  const hostCopy = "error" in host ? undefined : host;
  const localVersions = readLocalVersions(local);
  const values = new Map<string, string>();
  const versions = new Map<string, number>();
  const hostBehind = new Set<string>();
  const setAside: { source: CopySource; text: string }[] = [];
  let version = 0;
  for (const key of HOST_KEPT_KEYS) {
    const hostText = hostCopy?.values.get(key);
    const hostVersion = hostCopy?.versions.get(key) ?? 0;
    const localText = read(local, key) ?? undefined;
    const localVersion = localVersions.get(key) ?? 0;
    version = Math.max(version, hostVersion, localVersion);
    const host = { source: "host" as const, text: hostText, version: hostVersion };
    const stored = { source: "local storage" as const, text: localText, version: localVersion };
    const copies = localVersion > hostVersion || hostText === undefined ? [stored, host] : [host, stored];
    for (const copy of copies) {
      if (copy.text === undefined) continue;
      if (key !== WORKSPACES_KEY || isReadableList(copy.text, options)) {
        values.set(key, copy.text);
        versions.set(key, copy.version);
        if (copy.text !== hostText && hostCopy !== undefined) hostBehind.add(key);
        break;
      }
      if (!setAside.some((kept) => kept.text === copy.text))
        setAside.push({ source: copy.source, text: copy.text });
    }
  }
  for (const key of HOST_ONLY_KEYS) {
    const text = hostCopy?.values.get(key);
    if (text !== undefined) values.set(key, text);
  }
  return {
    values,
    version,
    versions,
    localVersions,
    hostBehind,
    setAside,
    hostError: "error" in host ? host.error : undefined,
  };
}
