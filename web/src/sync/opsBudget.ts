// The size of a tree followed op by op while a batch is applied, so that a batch is refused at the first
// operation that takes the tree past a cap instead of being applied whole and measured afterwards (a batch
// may nest thousands of levels deep on the way and delete them again). Pure; the sync server bundles it.

import type { Todo } from "../store/types";

export interface TreeCaps {
  /** To-dos at every depth. */
  readonly todos: number;
  /** Nesting; the root list is level 1. */
  readonly depth: number;
  /** Characters of the tree's JSON text. */
  readonly chars: number;
}

export type TreeCap = keyof TreeCaps;

/** The operation (its place in the batch) that took the tree past a cap. */
export interface CapRefusal {
  readonly at: number;
  readonly cap: TreeCap;
}

/** The JSON length a field adds to its object: `"name":value` and its comma; 0 when JSON leaves it out. */
export function fieldChars(name: string, value: unknown): number {
  if (value === undefined) return 0;
  return name.length + 4 + (JSON.stringify(value) as string).length;
}

/**
 * The running count and JSON length of a tree. The text of a tree is 2 + Σ (own + 1) − L, where own is
 * a to-do's text with an empty `subtodos` and L the number of non-empty lists; so a subtree of text t
 * takes t + 1 with it.
 */
export class TreeBudget {
  todos: number;
  chars: number;
  refused: CapRefusal | null = null;
  /** Heights of subtrees by object; an entry is dropped when the subtree below it changes. */
  private readonly heights = new WeakMap<Todo, number>();
  private measured = false;

  constructor(
    readonly caps: TreeCaps,
    start: { readonly todos: number; readonly chars: number },
  ) {
    this.todos = start.todos;
    this.chars = start.chars;
  }

  /** Levels of the subtree of `todo`, itself included. */
  height(todo: Todo): number {
    this.measured = true;
    let known = this.heights.get(todo);
    if (known === undefined) {
      known = 1;
      for (const child of todo.subtodos) known = Math.max(known, this.height(child) + 1);
      this.heights.set(todo, known);
    }
    return known;
  }

  /** Whether any height is known, which a change of shape would make wrong. */
  get measuring(): boolean {
    return this.measured;
  }

  /** A copy stands for its original: same subtree, same height. */
  copied(copy: Todo, original: Todo): void {
    const known = this.heights.get(original);
    if (known !== undefined) this.heights.set(copy, known);
  }

  /** The subtree below `todo` changed. */
  reshaped(todo: Todo): void {
    this.heights.delete(todo);
  }

  /** Counts a to-do made with its fields; `intoEmpty` when its list was empty before. */
  made(todo: Todo, intoEmpty: boolean): void {
    this.todos += 1;
    this.chars += (JSON.stringify(todo) as string).length + 1 - (intoEmpty ? 1 : 0);
  }

  /** Counts a subtree taken out of the tree; `emptied` when its list is empty after. */
  removed(subtree: Todo, count: number, emptied: boolean): void {
    this.todos -= count;
    this.chars -= (JSON.stringify(subtree) as string).length + 1 - (emptied ? 1 : 0);
  }

  /** Counts a subtree moved from one list to another. */
  moved(emptied: boolean, intoEmpty: boolean): void {
    this.chars += (emptied ? 1 : 0) - (intoEmpty ? 1 : 0);
  }

  /** Counts a change of one field's value. */
  changed(name: string, before: unknown, after: unknown): void {
    this.chars += fieldChars(name, after) - fieldChars(name, before);
  }

  /** Notes the cap the tree is past after operation `at`, if any; answers whether it is. */
  check(at: number, depth: number): boolean {
    const cap: TreeCap | null =
      depth > this.caps.depth
        ? "depth"
        : this.todos > this.caps.todos
          ? "todos"
          : this.chars > this.caps.chars
            ? "chars"
            : null;
    if (cap !== null) this.refused = { at, cap };
    return cap !== null;
  }
}
