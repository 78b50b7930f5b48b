import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { deepFreeze } from "../store/testSupport";
import type { Todo } from "../store/types";
import { applyOps, applyOpsWithin, type Op } from "./ops";
import { assertProperty, opsArbitrary, treeArbitrary } from "./testTrees";

function sizeOf(tree: readonly Todo[]): { todos: number; depth: number; chars: number } {
  let todos = 0;
  let depth = 0;
  const walk = (list: readonly Todo[], level: number): void => {
    for (const todo of list) {
      todos += 1;
      depth = Math.max(depth, level);
      walk(todo.subtodos, level + 1);
    }
  };
  walk(tree, 1);
  return { todos, depth, chars: JSON.stringify(tree).length };
}

const capsArbitrary = fc.record({
  todos: fc.integer({ min: 0, max: 12 }),
  depth: fc.integer({ min: 0, max: 5 }),
  chars: fc.integer({ min: 0, max: 1500 }),
});

describe("applyOpsWithin", () => {
  it("refuses at the first operation after which the tree is past a cap, else applies all", () => {
    assertProperty(
      fc.property(treeArbitrary, opsArbitrary, capsArbitrary, (tree, ops, extra) => {
        deepFreeze(tree);
        const start = sizeOf(tree);
        // Caps at or above the start, so only the batch can take the tree past them.
        const caps = {
          todos: start.todos + extra.todos,
          depth: start.depth + extra.depth,
          chars: start.chars + extra.chars,
        };
        let expected: number | null = null;
        let after: readonly Todo[] = tree;
        for (const [at, op] of ops.entries()) {
          after = applyOps(after, [op]);
          const size = sizeOf(after);
          if (size.todos > caps.todos || size.depth > caps.depth || size.chars > caps.chars) {
            expected = at;
            break;
          }
        }
        const result = applyOpsWithin(tree, ops, caps, start);
        if (expected === null) expect(result).toEqual({ todos: applyOps(tree, ops) });
        else expect("refused" in result ? result.refused.at : "applied").toBe(expected);
      }),
    );
  });

  it.each<[string, (k: number) => Op[]]>([
    [
      "a chain of puts, then its deletes deepest first",
      (k) => [
        ...Array.from({ length: k }, (_, n): Op => ({
          type: "put",
          id: n + 1,
          parentId: n === 0 ? null : n,
          new: true,
          fields: { text: "x" },
        })),
        ...Array.from({ length: k }, (_, n): Op => ({ type: "delete", id: k - n })),
      ],
    ],
  ])("%s is refused at the first level past the depth cap", (_name, batch) => {
    const caps = { todos: 10_000, depth: 64, chars: 8 * 1024 * 1024 };
    const result = applyOpsWithin([], batch(5_000), caps, { todos: 0, chars: 2 });
    expect(result).toEqual({ refused: { at: 64, cap: "depth" } });
  });
});
