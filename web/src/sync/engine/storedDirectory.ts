// The directory of people kept in local storage, read by the page before the engine is loaded.

import { field, isRecord } from "../../store/fieldRules";
import type { StorageLike } from "../../store/storage";
import { SHARED_DIRECTORY_KEY } from "../../store/storageKeys";
import type { Directory } from "./engineTypes";
import { readJson } from "./storedJson";

export const EMPTY_DIRECTORY: Directory = Object.freeze({ members: [], names: {} });

function readPerson(value: unknown): { id: string; name: string } | undefined {
  if (!isRecord(value)) return undefined;
  const id = field(value, "id");
  const name = field(value, "name");
  return typeof id === "string" && typeof name === "string" ? { id, name } : undefined;
}

/** The stored directory; missing or unreadable is the empty one. */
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
  return {
    members: people as { id: string; name: string }[],
    names: Object.fromEntries(entries) as Record<string, string>,
  };
}

export function saveDirectory(storage: StorageLike, directory: Directory): void {
  storage.setItem(SHARED_DIRECTORY_KEY, JSON.stringify(directory));
}
