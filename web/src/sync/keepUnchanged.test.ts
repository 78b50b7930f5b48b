// A tree from outside keeps the previous tree's objects wherever nothing changed, so the views redraw
// only the to-dos a change touched (and their ancestors).
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { todo } from "../store/testSupport";
import type { Todo } from "../store/types";
import { keepUnchanged } from "./keepUnchanged";
import { SYNCED_FIELDS, fieldValue, indexTodos, sameValue } from "./ops";
import { assertProperty, versionPairArbitrary } from "./testTrees";

/** What keeping unchanged to-dos means, written the plain way: every to-do looked up and compared. */
function keepUnchangedPlainly(previous: readonly Todo[], next: readonly Todo[]): readonly Todo[] {
  if (previous === next) return next;
  const before = indexTodos(previous);
  const sameItems = <T>(a: readonly T[], b: readonly T[]) =>
    a.length === b.length && a.every((item, index) => item === b[index]);
  const list = (todos: readonly Todo[], old: readonly Todo[] | undefined): readonly Todo[] => {
    const kept = todos.map(keep);
    return old !== undefined && sameItems(kept, old) ? old : sameItems(kept, todos) ? todos : kept;
  };
  const keep = (one: Todo): Todo => {
    const old = before.get(one.id)?.todo;
    const subtodos = list(one.subtodos, old?.subtodos);
    const same = SYNCED_FIELDS.every(
      (name) => old && sameValue(fieldValue(old, name), fieldValue(one, name)),
    );
    if (old !== undefined && old.subtodos === subtodos && same) return old;
    return subtodos === one.subtodos ? one : { ...one, subtodos };
  };
  return list(next, previous);
}

/** Where each list and to-do of a result comes from: `previous`, `next`, or neither (a new object). */
function provenance(result: readonly Todo[], previous: readonly Todo[], next: readonly Todo[]): string[] {
  const from = (value: object, old: Set<object>, given: Set<object>) =>
    old.has(value) ? "previous" : given.has(value) ? "next" : "new";
  const objects = (tree: readonly Todo[]) => {
    const found = new Set<object>([tree]);
    for (const { todo: one } of indexTodos(tree).values()) found.add(one).add(one.subtodos);
    return found;
  };
  const [old, given] = [objects(previous), objects(next)];
  const lines = [`roots ${from(result, old, given)}`];
  for (const { todo: one } of indexTodos(result).values())
    lines.push(`${one.id} ${from(one, old, given)} ${from(one.subtodos, old, given)}`);
  return lines;
}

const tree = (): Todo[] => [
  todo(1, { subtodos: [todo(11), todo(12, { subtodos: [todo(121)] })] }),
  todo(2, { tags: ["home"] }),
  todo(3),
];
/** The same tree in new objects, as a parsed snapshot is, with `change` applied. */
const fresh = (change: (todos: Todo[]) => Todo[] = (todos) => todos): Todo[] =>
  change(JSON.parse(JSON.stringify(tree())) as Todo[]);

describe("keepUnchanged", () => {
  const cases: { name: string; change: (todos: Todo[]) => Todo[]; redrawn: number[] }[] = [
    { name: "nothing changed", change: (t) => t, redrawn: [] },
    {
      name: "a grandchild's text",
      change: (t) =>
        t.map((r) =>
          r.id === 1
            ? {
                ...r,
                subtodos: [
                  r.subtodos[0] as Todo,
                  { ...(r.subtodos[1] as Todo), subtodos: [todo(121, { text: "new" })] },
                ],
              }
            : r,
        ),
      redrawn: [1, 12, 121],
    },
    {
      name: "a root done",
      change: (t) => t.map((r) => (r.id === 3 ? { ...r, done: true } : r)),
      redrawn: [3],
    },
    {
      name: "tags that differ",
      change: (t) => t.map((r) => (r.id === 2 ? { ...r, tags: ["work"] } : r)),
      redrawn: [2],
    },
    {
      name: "a child taken out",
      change: (t) => t.map((r) => (r.id === 1 ? { ...r, subtodos: [r.subtodos[1] as Todo] } : r)),
      redrawn: [1],
    },
    { name: "roots reordered", change: (t) => [t[2] as Todo, t[0] as Todo, t[1] as Todo], redrawn: [] },
    { name: "a root added", change: (t) => [...t, todo(4)], redrawn: [4] },
  ];
  it.each(cases)(
    "$name: only the touched to-dos and their ancestors are new objects",
    ({ change, redrawn }) => {
      const previous = tree();
      const next = fresh(change);
      const kept = keepUnchanged(previous, next);
      expect(kept).toEqual(next);
      const before = indexTodos(previous);
      const renewed = [...indexTodos(kept).values()]
        .filter(({ todo: one }) => before.get(one.id)?.todo !== one)
        .map(({ todo: one }) => one.id);
      expect(renewed.sort((a, b) => a - b)).toEqual(redrawn);
    },
  );

  it("keeps what the plain lookup of every to-do keeps, on trees that share subtrees and on fresh ones", () => {
    assertProperty(
      fc.property(versionPairArbitrary, ([previous, next]) => {
        const kept = keepUnchanged(previous, next);
        expect(kept).toEqual(next);
        expect(provenance(kept, previous, next)).toEqual(
          provenance(keepUnchangedPlainly(previous, next), previous, next),
        );
      }),
    );
  });

  it("answers the previous list itself when nothing changed", () => {
    const previous = tree();
    expect(keepUnchanged(previous, fresh())).toBe(previous);
  });
});
