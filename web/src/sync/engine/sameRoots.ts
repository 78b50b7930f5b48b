// A record's server copy is mostly what the workspace in the list holds already: each root to-do the
// two hold alike is stored once, in the list, and the record keeps a reference [id, sum] to it. The sum
// says at the next start whether the list still holds that root as the record saw it. Pure.

import type { Todo } from "../../store/types";
import { SYNCED_FIELDS, fieldValue } from "../ops";

/** A root to-do of the server copy that the workspace in the list holds alike. */
export type RootReference = readonly [id: number, sum: number];

export const isRootReference = (value: unknown): value is RootReference =>
  Array.isArray(value) &&
  value.length === 2 &&
  Number.isSafeInteger(value[0]) &&
  Number.isSafeInteger(value[1]) &&
  (value[1] as number) >= 0;

/** A 53-bit hash of a text (cyrb53). */
function hashText(text: string, seed: number): number {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ unit, 2654435761);
    h2 = Math.imul(h2 ^ unit, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

/**
 * Sums of to-do subtrees over what the server keeps of them (id, synced fields, children in order), so
 * two copies that differ only in how their objects were made sum alike. Kept by identity at every
 * level: published trees are never changed in place, so an edit sums the path to what it changed.
 */
export class TreeSums {
  private readonly sums = new WeakMap<Todo, number>();

  of(root: Todo): number {
    const known = this.sums.get(root);
    if (known !== undefined) return known;
    // Children before their parent, without recursion: a local tree may nest deeper than a stack.
    const stack: [Todo, boolean][] = [[root, false]];
    while (stack.length > 0) {
      const [todo, childrenDone] = stack.pop() as [Todo, boolean];
      if (this.sums.has(todo)) continue;
      if (!childrenDone) {
        stack.push([todo, true]);
        for (const child of todo.subtodos) if (!this.sums.has(child)) stack.push([child, false]);
        continue;
      }
      let text = String(todo.id);
      for (const name of SYNCED_FIELDS) text += `\u0001${JSON.stringify(fieldValue(todo, name))}`;
      for (const child of todo.subtodos) text += `\u0002${this.sums.get(child) as number}`;
      this.sums.set(todo, hashText(text, 0));
    }
    return this.sums.get(root) as number;
  }
}

/** The references of the server copy's roots that `workspaceTodos` holds alike (by id). */
export class SameRoots {
  readonly sums = new TreeSums();
  private readonly byId = new WeakMap<readonly Todo[], Map<number, Todo>>();

  private indexOf(todos: readonly Todo[]): Map<number, Todo> {
    let index = this.byId.get(todos);
    if (index === undefined) {
      index = new Map(todos.map((todo) => [todo.id, todo]));
      this.byId.set(todos, index);
    }
    return index;
  }

  /** The reference for `root`, or undefined when the workspace does not hold it alike. */
  reference(root: Todo, workspaceTodos: readonly Todo[] | undefined): RootReference | undefined {
    if (workspaceTodos === undefined) return undefined;
    const there = this.indexOf(workspaceTodos).get(root.id);
    if (there === undefined) return undefined;
    const sum = this.sums.of(root);
    return there === root || this.sums.of(there) === sum ? [root.id, sum] : undefined;
  }

  /** The workspace's root a reference stands for, when it still holds it as the record saw it. */
  resolve(reference: RootReference, workspaceTodos: readonly Todo[] | undefined): Todo | undefined {
    if (workspaceTodos === undefined) return undefined;
    const there = this.indexOf(workspaceTodos).get(reference[0]);
    return there !== undefined && this.sums.of(there) === reference[1] ? there : undefined;
  }
}
