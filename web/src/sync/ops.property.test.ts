import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { deepFreeze } from "../store/testSupport";
import type { Todo } from "../store/types";
import { applyOps, compactOps, indexTodos, mergeOrder, type Op } from "./ops";
import { diffByIndex, diffTodos } from "./opsDiff";
import {
  applyOpsByCopy,
  assertProperty,
  editedTreesArbitrary,
  fieldsArbitrary,
  opsArbitrary,
  sharedVersions,
  treeArbitrary,
  versionPairArbitrary,
} from "./testTrees";
import { opsApplier } from "./versionRebase";
import { parseOps, parseTodoTree } from "./wireInput";

const orderArbitrary = fc
  .tuple(fc.uniqueArray(fc.integer({ min: 1, max: 20 })), fc.array(fc.integer({ min: 1, max: 25 })))
  .map(([current, ids]) => ({ current, ids }));

/**
 * Each batch (made from the versions as they stand) applied in turn to every version of a history, as
 * remote changes reach it, gives each version what the plain copy gives.
 */
function expectRebasedInTurn(
  trees: readonly (readonly Todo[])[],
  batches: readonly ((versions: readonly (readonly Todo[])[]) => Op[])[],
): void {
  let versions = sharedVersions(trees);
  let expected = versions;
  for (const batchOf of batches) {
    const ops = batchOf(versions);
    const rebase = opsApplier(ops);
    // Frozen as soon as made: a later version's result must never change an earlier one's copy.
    versions = versions.map((version) => deepFreeze(rebase(version)));
    expected = expected.map((version) => applyOpsByCopy(version, ops));
    expect(versions).toEqual(expected);
  }
}

describe("change operations over random trees", () => {
  it("applying the diff of two trees to the first gives the second", () => {
    assertProperty(
      fc.property(treeArbitrary, treeArbitrary, (a, b) => {
        deepFreeze([a, b]);
        expect(applyOps(a, diffTodos(a, b))).toEqual(b);
      }),
    );
  });

  it("the diff of versions that share subtrees is the one indexing both trees finds", () => {
    assertProperty(
      fc.property(versionPairArbitrary, ([a, b]) => {
        expect(diffTodos(a, b)).toEqual(diffByIndex(a, b));
      }),
    );
  });

  it("applying any batch, fitting or not, gives what a whole copy changed in place gives", () => {
    assertProperty(
      fc.property(treeArbitrary, opsArbitrary, (tree, ops) => {
        deepFreeze(tree);
        expect(applyOps(tree, ops)).toEqual(applyOpsByCopy(tree, ops));
      }),
    );
  });

  it("a to-do the batch names neither itself nor below it stays the input's own object", () => {
    assertProperty(
      fc.property(treeArbitrary, opsArbitrary, (tree, ops) => {
        const named = new Set(
          ops.flatMap((op) => [op.type === "order" ? null : op.id, "parentId" in op ? op.parentId : null]),
        );
        const touched = (todo: Todo): boolean => named.has(todo.id) || todo.subtodos.some(touched);
        const after = indexTodos(applyOps(deepFreeze(tree), ops));
        for (const { todo } of indexTodos(tree).values()) {
          if (!touched(todo) && after.has(todo.id)) expect(after.get(todo.id)?.todo).toBe(todo);
        }
      }),
    );
  });

  it("one batch applied to the versions of a history, which share subtrees, gives each its own result", () => {
    assertProperty(
      fc.property(editedTreesArbitrary, opsArbitrary, (trees, ops) => {
        const versions = sharedVersions(trees);
        const rebase = opsApplier(ops);
        for (const version of versions) expect(rebase(version)).toEqual(applyOpsByCopy(version, ops));
      }),
      100,
    );
  });

  it("batch after batch applied to a history, whose results share copies, gives each version its own result", () => {
    assertProperty(
      fc.property(editedTreesArbitrary, fc.array(opsArbitrary, { maxLength: 4 }), (trees, batches) => {
        expectRebasedInTurn(
          trees,
          batches.map((ops) => () => ops),
        );
      }),
      100,
    );
  });

  it("field edits of the history's own to-dos, batch after batch, give each version its own result", () => {
    // Puts that name a to-do of some version under its parent there (or, now and then, another parent),
    // as the others' text and done edits arrive: the batches that change each root by itself.
    const editsArbitrary = fc.array(
      fc.array(
        fc.record({ pick: fc.nat(), moved: fc.nat({ max: 9 }), fields: fieldsArbitrary, keys: fc.nat() }),
        { maxLength: 3 },
      ),
      { maxLength: 4 },
    );
    assertProperty(
      fc.property(editedTreesArbitrary, editsArbitrary, (trees, batches) => {
        const batchOf = (drawn: (typeof batches)[number]) => (versions: readonly (readonly Todo[])[]) => {
          const entries = versions.flatMap((version) => [...indexTodos(version).values()]);
          return drawn.flatMap(({ pick, moved, fields, keys }): Op[] => {
            const entry = entries[pick % Math.max(1, entries.length)];
            if (entry === undefined) return [];
            const names = Object.keys(fields).filter((_, at) => (keys >> at) % 2 === 1);
            const chosen = Object.fromEntries(
              names.map((name) => [name, fields[name as keyof typeof fields]]),
            );
            const parentId = moved === 0 ? null : entry.parentId;
            return [{ type: "put", id: entry.todo.id, parentId, fields: chosen }];
          });
        };
        expectRebasedInTurn(trees, batches.map(batchOf));
      }),
      100,
    );
  });

  it("versions that held one to-do hold one copy of it after a batch changed it", () => {
    const root = (id: number, text = `root ${id}`): Todo => ({
      id,
      text,
      done: false,
      subtodos: [{ id: id * 10, text: "child", done: false, subtodos: [] }],
    });
    // Each version the one before with the user's edit of another root, as the undo history holds them.
    const versions: (readonly Todo[])[] = [[1, 2, 3, 4, 5].map((id) => root(id))];
    for (let id = 1; id <= 4; id += 1) {
      const last = versions.at(-1) ?? [];
      versions.push(last.map((todo) => (todo.id === id ? root(id, "mine") : todo)));
    }
    let rebased: (readonly Todo[])[] = versions;
    for (const text of ["theirs", "theirs again"]) {
      const rebase = opsApplier([{ type: "put", id: 50, parentId: 5, fields: { text } }]);
      rebased = rebased.map((version) => rebase(version));
      const fifth = rebased.map((version) => version[4]);
      expect(fifth[0]?.subtodos[0]?.text).toBe(text);
      for (const copy of fifth) expect(copy).toBe(fifth[0]);
    }
    rebased.forEach((version, at) => {
      version.slice(0, 4).forEach((todo, position) => expect(todo).toBe(versions[at]?.[position]));
    });
  });

  it("compacting a queue of diffs keeps what applying it gives", () => {
    assertProperty(
      fc.property(editedTreesArbitrary, (trees) => {
        const queue: Op[] = [];
        for (let at = 1; at < trees.length; at += 1)
          queue.push(...diffTodos(trees[at - 1] ?? [], trees[at] ?? []));
        const start = deepFreeze(trees[0] ?? []);
        const compacted = compactOps(queue);
        expect(compacted.length).toBeLessThanOrEqual(queue.length);
        expect(applyOps(start, compacted)).toEqual(applyOps(start, queue));
        expect(applyOps(start, queue)).toEqual(trees[trees.length - 1]);
      }),
    );
  });

  it("an order keeps every current id exactly once", () => {
    assertProperty(
      fc.property(orderArbitrary, ({ current, ids }) => {
        const merged = mergeOrder(current, ids);
        expect([...merged].sort((x, y) => x - y)).toEqual([...current].sort((x, y) => x - y));
      }),
    );
  });

  it("an order that names every current id gives exactly that order", () => {
    assertProperty(
      fc.property(
        fc
          .uniqueArray(fc.integer({ min: 1, max: 20 }))
          .chain((current) =>
            fc.shuffledSubarray(current, { minLength: current.length }).map((ids) => ({ current, ids })),
          ),
        ({ current, ids }) => {
          expect(mergeOrder(current, ids)).toEqual(ids);
        },
      ),
    );
  });

  it("the wire checks accept every diff and every tree, as JSON, unchanged", () => {
    assertProperty(
      fc.property(treeArbitrary, treeArbitrary, (a, b) => {
        const ops = diffTodos(a, b);
        expect(parseOps(JSON.parse(JSON.stringify(ops)))).toEqual({ ok: true, ops });
        expect(parseTodoTree(JSON.parse(JSON.stringify(b)))).toEqual({ ok: true, todos: b });
      }),
    );
  });
});
