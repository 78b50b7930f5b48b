import type { Todo } from "../../store/types";

/**
 * A text that changes exactly when the list's drawn layout does: order, nesting, done flags, collapsing
 * and open Completed groups. Edits of text or fields, and anything inside a collapsed subtree, leave it.
 */
export function layoutSignature(
  todos: readonly Todo[],
  collapsedTodos: ReadonlySet<number>,
  expandedCompleted: ReadonlySet<number>,
): string {
  const parts: string[] = [[...expandedCompleted].join(","), "|"];
  const walk = (list: readonly Todo[]): void => {
    for (const todo of list) {
      parts.push(String(todo.id));
      if (todo.done) parts.push("x");
      if (todo.subtodos.length > 0 && !collapsedTodos.has(todo.id)) {
        parts.push("[");
        walk(todo.subtodos);
        parts.push("]");
      }
      parts.push(",");
    }
  };
  walk(todos);
  return parts.join("");
}
