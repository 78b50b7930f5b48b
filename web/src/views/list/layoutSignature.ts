import type { Todo } from "../../store/types";

// Unchanged subtrees keep their identity between list versions, so their part of the signature is kept
// per collapsed set and to-do; typing then rebuilds only the path to the edited to-do.
const cache = new WeakMap<ReadonlySet<number>, WeakMap<Todo, string>>();

/**
 * A text that changes exactly when the list's drawn layout does: order, nesting, done flags, collapsing
 * and open Completed groups. Edits of text or fields, and anything inside a collapsed subtree, leave it.
 */
export function layoutSignature(
  todos: readonly Todo[],
  collapsedTodos: ReadonlySet<number>,
  expandedCompleted: ReadonlySet<number>,
): string {
  let parts = cache.get(collapsedTodos);
  if (!parts) cache.set(collapsedTodos, (parts = new WeakMap()));
  const known = parts;
  const part = (todo: Todo): string => {
    let text = known.get(todo);
    if (text === undefined) {
      text = `${todo.id}${todo.done ? "x" : ""}`;
      if (todo.subtodos.length > 0 && !collapsedTodos.has(todo.id))
        text += `[${todo.subtodos.map(part).join("")}]`;
      text += ",";
      known.set(todo, text);
    }
    return text;
  };
  return `${[...expandedCompleted].join(",")}|${todos.map(part).join("")}`;
}
