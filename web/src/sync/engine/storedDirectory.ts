// The directory of people, read by the page before the engine is loaded. The main window alone needs it:
// it is kept by the host, not in the local storage the windows share (an organisation's directory
// would fill it).

import { field, isRecord } from "../../store/fieldRules";
import type { StorageLike } from "../../store/storage";
import { SHARED_DIRECTORY_KEY } from "../../store/storageKeys";
import type { Directory } from "./engineTypes";
import { readJson } from "./storedJson";

export const EMPTY_DIRECTORY: Directory = Object.freeze({ members: [], names: {} });

/** A person as stored: [id, name], or {id, name} as earlier versions wrote them. */
function readPerson(value: unknown): { id: string; name: string } | undefined {
  if (Array.isArray(value)) {
    const [id, name] = value as unknown[];
    return value.length === 2 && typeof id === "string" && typeof name === "string"
      ? { id, name }
      : undefined;
  }
  if (!isRecord(value)) return undefined;
  const id = field(value, "id");
  const name = field(value, "name");
  return typeof id === "string" && typeof name === "string" ? { id, name } : undefined;
}

/**
 * The stored directory; missing or unreadable is the empty one. Each member is stored once, as
 * [id, name], and `names` holds only the names the members do not give (the signed-in user's own);
 * a directory written whole by an earlier version reads the same.
 */
export function loadDirectory(storage: StorageLike): Directory {
  const stored = readJson(storage, SHARED_DIRECTORY_KEY);
  if (!isRecord(stored)) return EMPTY_DIRECTORY;
  const members = field(stored, "members");
  const names = field(stored, "names");
  if (!Array.isArray(members) || !isRecord(names)) return EMPTY_DIRECTORY;
  const people = members.map(readPerson);
  if (people.some((person) => person === undefined)) return EMPTY_DIRECTORY;
  const entries = Object.entries(names);
  if (!entries.every(([, name]) => typeof name === "string")) return EMPTY_DIRECTORY;
  const known = people as { id: string; name: string }[];
  return {
    members: known,
    names: Object.fromEntries([...known.map((p): [string, string] => [p.id, p.name]), ...entries]) as Record<
      string,
      string
    >,
  };
}

/** The directory's stored text: members once each, and the names they do not give. */
export function directoryText(directory: Directory): string {
  const given = new Map(directory.members.map((person) => [person.id, person.name]));
  const others = Object.entries(directory.names).filter(([id, name]) => given.get(id) !== name);
  return JSON.stringify({
    members: directory.members.map((person) => [person.id, person.name]),
    names: Object.fromEntries(others),
  });
}

export function saveDirectory(storage: StorageLike, directory: Directory): void {
  storage.setItem(SHARED_DIRECTORY_KEY, directoryText(directory));
}

/**
 * An earlier version kept the directory in local storage: it moves to `kept` (the main page's storage),
 * unless that has one already, and leaves local storage.
 */
export function moveDirectoryOut(local: StorageLike | undefined, kept: StorageLike): void {
  if (local === undefined || local === kept) return;
  const text = local.getItem(SHARED_DIRECTORY_KEY);
  if (text === null) return;
  if (kept.getItem(SHARED_DIRECTORY_KEY) === null) {
    const directory = loadDirectory(local);
    if (directory !== EMPTY_DIRECTORY) saveDirectory(kept, directory);
  }
  local.removeItem(SHARED_DIRECTORY_KEY);
}
