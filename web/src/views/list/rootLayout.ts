import { trailingDoneStart } from "../../store/tree";
import type { Todo } from "../../store/types";

export interface RootLayout {
  readonly active: readonly Todo[];
  /** The root Completed group; empty when there is none. */
  readonly completed: readonly Todo[];
}

/** Splits the root to-dos into the drawn ones and the root Completed group. */
export function rootLayout(
  todos: readonly Todo[],
  isShowingAllTodos: boolean,
  searching: boolean,
): RootLayout {
  if (searching) return { active: todos, completed: [] };
  if (isShowingAllTodos) {
    return { active: todos.filter((todo) => !todo.done), completed: todos.filter((todo) => todo.done) };
  }
  const start = trailingDoneStart(todos);
  return { active: todos.slice(0, start), completed: todos.slice(start) };
}
