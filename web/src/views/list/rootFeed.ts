import type { Todo } from "../../store/types";

/**
 * The list's top-level to-dos as last drawn, in groups (the open ones, the Completed group), and the
 * newest copy of each. While an edit leaves the list's layout as it was (typing, a field), the list
 * keeps its drawn groups and hands each changed to-do to its own block, which draws itself again
 * alone: a keystroke costs the edited block, not a pass over all. A change of the layout draws the
 * list, whose animation measures the blocks once they are all drawn.
 */
export class RootFeed {
  private kept: readonly (readonly Todo[])[] = [];
  private keptLayout: string | null = null;
  private readonly newest = new Map<number, Todo>();
  private readonly listeners = new Map<number, () => void>();
  private changed: number[] = [];

  /**
   * The groups to draw: `next`'s, or the kept ones while `layout` (the list's layout signature) is the
   * same and they hold the same to-dos in order.
   */
  take(next: readonly (readonly Todo[])[], layout: string): readonly (readonly Todo[])[] {
    if (layout !== this.keptLayout || !sameOrder(this.kept, next)) {
      this.kept = next;
      this.keptLayout = layout;
      this.newest.clear();
      this.changed = [];
      return next;
    }
    next.forEach((group, g) =>
      group.forEach((todo, i) => {
        const drawn = this.kept[g]?.[i];
        if (!drawn || this.latest(drawn) === todo) return;
        this.newest.set(todo.id, todo);
        this.changed.push(todo.id);
      }),
    );
    return this.kept;
  }

  /** The newest copy of a drawn to-do. */
  latest(todo: Todo): Todo {
    return this.newest.get(todo.id) ?? todo;
  }

  /** `redraw` runs when the block of `id` has a newer to-do to draw; answers the way to stop. */
  listen(id: number, redraw: () => void): () => void {
    this.listeners.set(id, redraw);
    return () => {
      if (this.listeners.get(id) === redraw) this.listeners.delete(id);
    };
  }

  /** Tells the blocks of the to-dos changed since the last time; a block not drawn yet reads it later. */
  flush(): void {
    const changed = this.changed;
    this.changed = [];
    for (const id of changed) this.listeners.get(id)?.();
  }
}

function sameOrder(a: readonly (readonly Todo[])[], b: readonly (readonly Todo[])[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((group, g) => {
    const other = b[g] as readonly Todo[];
    return group.length === other.length && group.every((todo, i) => todo.id === other[i]?.id);
  });
}
