import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { deepFreeze } from "../store/testSupport";
import { applyOps, compactOps, diffTodos, mergeOrder, type Op } from "./ops";
import { assertProperty, editedTreesArbitrary, treeArbitrary } from "./testTrees";
import { parseOps, parseTodoTree } from "./wireInput";

const orderArbitrary = fc
  .tuple(fc.uniqueArray(fc.integer({ min: 1, max: 20 })), fc.array(fc.integer({ min: 1, max: 25 })))
  .map(([current, ids]) => ({ current, ids }));

describe("change operations over random trees", () => {
  it("applying the diff of two trees to the first gives the second", () => {
    assertProperty(
      fc.property(treeArbitrary, treeArbitrary, (a, b) => {
        deepFreeze([a, b]);
        expect(applyOps(a, diffTodos(a, b))).toEqual(b);
      }),
    );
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
