// The stored sync records' text: what JSON.stringify writes of them, with the roots of each server copy
// written once and then linked while they stay the same objects.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { ListText } from "../../store/listText";
import { createMemoryStorage } from "../../store/storage";
import { SHARED_SYNC_KEY } from "../../store/storageKeys";
import type { Todo } from "../../store/types";
import { applyOps, type Op } from "../ops";
import { diffTodos } from "../opsDiff";
import { assertProperty, editedTreesArbitrary, opsArbitrary } from "../testTrees";
import type { LiveSyncState, SyncRecord } from "./engineTypes";
import { loadSyncRecords, recordsText, saveSyncRecords } from "./storedSync";

/** The records' text as JSON.stringify writes the object of them, in-flight batches first. */
function plainText(records: ReadonlyMap<string, SyncRecord>, live: ReadonlyMap<string, LiveSyncState>) {
  return JSON.stringify(
    Object.fromEntries(
      [...records].map(([id, record]) => [
        id,
        {
          server: record.server,
          version: record.version,
          pending: [...(live.get(id)?.inflight ?? []), ...record.pending],
        },
      ]),
    ),
  );
}

const idArbitrary = fc.constantFrom("ws-a", "__proto__", "7", "0", 'q"uo\\te', "ünï", "constructor");

describe("the stored sync records", () => {
  it("are written as JSON.stringify writes them, version after version of shared trees", () => {
    assertProperty(
      fc.property(
        fc.uniqueArray(fc.tuple(idArbitrary, editedTreesArbitrary, opsArbitrary, fc.option(opsArbitrary)), {
          selector: ([id]) => id,
          maxLength: 4,
        }),
        (drawn) => {
          const texts = new ListText();
          const records = new Map<string, SyncRecord>();
          const live = new Map<string, LiveSyncState>();
          const steps = Math.max(0, ...drawn.map(([, trees]) => trees.length));
          for (let step = 0; step < steps; step += 1) {
            drawn.forEach(([id, trees, pending, inflight], at) => {
              const tree = trees[step];
              if (tree === undefined) return;
              const last = records.get(id)?.server ?? [];
              // Each version made from the one before, as a snapshot read against the record shares it.
              const server = step === 0 ? tree : applyOps(last, diffTodos(last, tree));
              records.set(id, { server, version: step * 10 + at, pending: [...pending] });
              live.set(id, { inflight: inflight === null ? null : [...inflight], local: undefined });
            });
            expect(recordsText(records, live, texts)).toBe(plainText(records, live));
          }
        },
      ),
      100,
    );
  });

  it("write only the root to-dos that are new objects since the last write", () => {
    const roots = (count: number): Todo[] =>
      Array.from({ length: count }, (_, at) => ({
        id: at + 1,
        text: `root ${at}`,
        done: false,
        subtodos: [{ id: 1000 + at, text: "child", done: true, subtodos: [] }],
      }));
    const texts = new ListText();
    const server = roots(50);
    const records = new Map<string, SyncRecord>([["ws", { server, version: 1, pending: [] }]]);
    const storage = createMemoryStorage();
    saveSyncRecords(storage, records, new Map(), texts);
    expect(texts.built).toBe(50);
    const edit: Op = { type: "put", id: 1007, parentId: 8, fields: { text: "changed" } };
    const changed = applyOps(server, [edit]);
    records.set("ws", { server: changed, version: 2, pending: [edit] });
    saveSyncRecords(storage, records, new Map(), texts);
    expect(texts.built).toBe(51);
    expect(storage.getItem(SHARED_SYNC_KEY)).toBe(plainText(records, new Map()));
    const loaded = loadSyncRecords(storage, { warn: () => {} });
    expect(loaded.get("ws")).toEqual({ server: changed, version: 2, pending: [edit] });
  });
});
