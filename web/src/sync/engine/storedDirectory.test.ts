// The directory of people as kept between runs: each person once, read back as the server gave it,
// and a directory written whole by an earlier version read the same.
import { describe, expect, it } from "vitest";
import { createMemoryStorage } from "../../store/storage";
import { SHARED_DIRECTORY_KEY } from "../../store/storageKeys";
import type { Directory } from "./engineTypes";
import {
  EMPTY_DIRECTORY,
  directoryText,
  loadDirectory,
  moveDirectoryOut,
  saveDirectory,
} from "./storedDirectory";

/** An organisation's directory as /api/state gives it to the person `me`: everyone else can be picked. */
function organisation(count: number, me = 0): Directory {
  const people = Array.from({ length: count }, (_, n) => ({
    id: `${n.toString(16).padStart(8, "0")}-1c2d-4e5f-8a9b-0c1d2e3f4a5b`,
    name: `Person${n} Surname${n % 97}`,
  }));
  return {
    members: people.filter((_, n) => n !== me),
    names: Object.fromEntries(people.map((person) => [person.id, person.name])),
  };
}

describe("the stored directory", () => {
  it("keeps 10,000 people once each, and reads back what the server gave", () => {
    const directory = organisation(10_000);
    const storage = createMemoryStorage();
    saveDirectory(storage, directory);
    const text = storage.getItem(SHARED_DIRECTORY_KEY) ?? "";
    // [id, name] once per person: an id of 36 characters, a name of about 20, and the marks around them.
    expect(text.length / 10_000).toBeLessThan(70);
    expect(text.length).toBeLessThan(JSON.stringify(directory).length / 2);
    // Compared as texts: a deep comparison of 10,000 people takes longer than the round trip.
    const loaded = loadDirectory(storage);
    expect(JSON.stringify(loaded.members)).toBe(JSON.stringify(directory.members));
    const names = (d: Directory) =>
      JSON.stringify(Object.entries(d.names).sort(([a], [b]) => (a < b ? -1 : 1)));
    expect(names(loaded)).toBe(names(directory));
  });

  it.each<[string, unknown, Directory]>([
    ["written whole by an earlier version", organisation(3, 1), organisation(3, 1)],
    [
      "a member whose name differs from the names' (kept as given)",
      { members: [["u-1", "Ann A."]], names: { "u-1": "Ann Archer", "u-2": "Bo Baker" } },
      { members: [{ id: "u-1", name: "Ann A." }], names: { "u-1": "Ann Archer", "u-2": "Bo Baker" } },
    ],
    ["a person who is not a pair", { members: [["u-1"]], names: {} }, EMPTY_DIRECTORY],
    ["names that are not texts", { members: [], names: { "u-1": 7 } }, EMPTY_DIRECTORY],
    ["not an object", [1, 2], EMPTY_DIRECTORY],
  ])("%s", (_name, stored, expected) => {
    const storage = createMemoryStorage([[SHARED_DIRECTORY_KEY, JSON.stringify(stored)]]);
    expect(loadDirectory(storage)).toEqual(expected);
  });

  it("round-trips a member whose name differs from the names'", () => {
    const directory = { members: [{ id: "u-1", name: "Ann A." }], names: { "u-1": "Ann Archer" } };
    const storage = createMemoryStorage();
    saveDirectory(storage, directory);
    expect(loadDirectory(storage)).toEqual(directory);
  });
});

describe("a directory an earlier version kept in local storage", () => {
  const old = organisation(50);
  it.each<[string, string | null, string]>([
    ["moves to the main page's storage, kept once per person", null, directoryText(old)],
    [
      "gives way to the one kept there already",
      directoryText(organisation(2)),
      directoryText(organisation(2)),
    ],
  ])("%s, and leaves local storage", (_name, kept, expected) => {
    const local = createMemoryStorage([
      [SHARED_DIRECTORY_KEY, JSON.stringify(old)],
      ["workspaces", "[]"],
    ]);
    const main = createMemoryStorage(kept === null ? [] : [[SHARED_DIRECTORY_KEY, kept]]);
    moveDirectoryOut(local, main);
    expect(main.getItem(SHARED_DIRECTORY_KEY)).toBe(expected);
    expect([...local.entries.keys()]).toEqual(["workspaces"]);
  });
});
