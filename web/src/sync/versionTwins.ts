// One batch applied to every version of an undo history copies, in each, the to-dos it changes. Two
// versions that held the same to-do get equal copies of it: handing the later version the earlier copy
// keeps the versions sharing what they shared before, so the next batch finds them shared too and the
// history's cost stays with what the user changed, not with how many changes arrived. Pure.

import type { Todo } from "../store/types";
import type { MadeCopies } from "./ops";

const sameItems = (a: readonly unknown[], b: readonly unknown[]): boolean =>
  a.length === b.length && a.every((item, index) => item === b[index]);

/** The same keys in the same order, each value the same, lists item by item. */
function sameRecord(a: Todo, b: Todo): boolean {
  const keys = Object.keys(a);
  if (!sameItems(keys, Object.keys(b))) return false;
  return keys.every((key) => {
    const x: unknown = a[key as keyof Todo];
    const y: unknown = b[key as keyof Todo];
    return x === y || (Array.isArray(x) && Array.isArray(y) && sameItems(x, y));
  });
}

export class VersionTwins implements MadeCopies {
  /** What this batch made in the version being applied: each copy with the input's to-do it copies. */
  private made = new Map<Todo, Todo | undefined>();
  /** The input's to-do → the copy an earlier version's result holds of it. */
  private readonly twins = new WeakMap<Todo, Todo>();
  private readonly rootTwins = new WeakMap<readonly Todo[], readonly Todo[]>();

  /** `todo` was made by this batch: a copy of `original`, or a new to-do (undefined). */
  copied(todo: Todo, original: Todo | undefined): void {
    this.made.set(todo, original);
  }

  /**
   * The result `root` of the input `tree`, with each made to-do that equals an earlier version's copy
   * of the same to-do replaced by that copy; `tops`: the made to-dos among the roots, whose list is then
   * the result's own array.
   */
  settle(tree: readonly Todo[], root: readonly Todo[], tops: readonly Todo[]): readonly Todo[] {
    for (const top of tops) {
      const at = root.indexOf(top);
      if (at >= 0) (root as Todo[])[at] = this.settleTodo(top);
    }
    this.made = new Map();
    if (root === tree) return root;
    const twin = this.rootTwins.get(tree);
    if (twin !== undefined && sameItems(twin, root)) return twin;
    this.rootTwins.set(tree, root);
    return root;
  }

  private settleTodo(todo: Todo): Todo {
    if (!this.made.has(todo)) return todo;
    // The lists of made to-dos are this result's own arrays.
    const children = todo.subtodos as Todo[];
    for (let at = 0; at < children.length; at += 1) children[at] = this.settleTodo(children[at] as Todo);
    const original = this.made.get(todo);
    if (original === undefined) return todo;
    const twin = this.twins.get(original);
    if (twin !== undefined && sameRecord(twin, todo)) return twin;
    this.twins.set(original, todo);
    return todo;
  }
}
