import { describe, expect, it } from "vitest";
import { createMemoryStorage } from "../../store/storage";
import { SHARED_SYNC_KEY } from "../../store/storageKeys";
import type { Workspace } from "../../store/types";
import { needsEngine } from "./engineNeeded";

const mine: Workspace = { name: "Mine", todos: [] };
const team: Workspace = { name: "Team", todos: [], shared: { id: "s-1", owner: "u-1", members: ["u-1"] } };

describe("whether the page needs the sync engine before a sign-in", () => {
  it.each([
    ["nothing shared, nothing stored", [mine], null, false],
    ["an empty record store", [mine], "{}", false],
    ["a shared workspace in the list", [mine, team], null, true],
    ["a kept record, its workspace gone from the list", [mine], JSON.stringify({ "s-1": {} }), true],
    ["records that are not JSON, for the engine to report", [mine], "{broken", true],
    ["records that are a list, which holds none", [mine], "[]", false],
  ] as const)("%s: %s", (_, list, stored, needed) => {
    const storage = createMemoryStorage();
    if (stored !== null) storage.setItem(SHARED_SYNC_KEY, stored);
    expect(needsEngine(list, storage)).toBe(needed);
  });
});
