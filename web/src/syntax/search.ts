import type { Todo } from "../store/types";
import { recurFromAlias } from "./recur";
import { isPriorityMarks } from "./tokens";
import { isBlank, words } from "./whitespace";

function termHolds(term: string, todo: Todo, text: string, tags: readonly string[]): boolean {
  if (term.startsWith("#")) {
    const prefix = term.slice(1);
    return prefix === "" || tags.some((tag) => tag.startsWith(prefix));
  }
  if (isPriorityMarks(term)) return todo.priority === term.length;
  if (term.startsWith("@")) {
    if (term === "@") return todo.recur !== undefined;
    const recur = recurFromAlias(term.slice(1));
    return recur !== null && todo.recur === recur;
  }
  return text.includes(term) || tags.some((tag) => tag.includes(term));
}

/** Whether the to-do's own text and tags satisfy every term of the query. */
export function matchesSearch(todo: Todo, query: string): boolean {
  const terms = words(query.toLowerCase());
  if (terms.length === 0) return true;
  const text = todo.text.toLowerCase();
  const tags = (todo.tags ?? []).map((tag) => tag.toLowerCase());
  return terms.every((term) => termHolds(term, todo, text, tags));
}

export interface SearchResult {
  /** The to-dos that match. */
  readonly matches: ReadonlySet<number>;
  /** The matches, their ancestors and their descendants. */
  readonly visible: ReadonlySet<number>;
  /** Every id that existed when the result was computed. */
  readonly known: ReadonlySet<number>;
  /** The first match in pre-order. */
  readonly firstMatch: number | null;
}

export function isSearchActive(open: boolean, query: string): boolean {
  return open && !isBlank(query);
}

export function computeSearchResult(todos: readonly Todo[], query: string): SearchResult {
  const matches = new Set<number>();
  const visible = new Set<number>();
  const known = new Set<number>();
  let firstMatch: number | null = null;
  const ancestors: number[] = [];

  const walk = (list: readonly Todo[], ancestorMatched: boolean): void => {
    for (const todo of list) {
      known.add(todo.id);
      const matched = matchesSearch(todo, query);
      if (matched) {
        matches.add(todo.id);
        firstMatch ??= todo.id;
        for (const id of ancestors) visible.add(id);
      }
      if (matched || ancestorMatched) visible.add(todo.id);
      ancestors.push(todo.id);
      walk(todo.subtodos, matched || ancestorMatched);
      ancestors.pop();
    }
  };
  walk(todos, false);
  return { matches, visible, known, firstMatch };
}

/**
 * The tree cut down to the visible to-dos; to-dos the result does not know (made after it was computed)
 * stay. Untouched to-dos and lists keep their identity.
 */
export function visibleTodos(todos: readonly Todo[], result: SearchResult): readonly Todo[] {
  let changed = false;
  const kept: Todo[] = [];
  for (const todo of todos) {
    if (result.known.has(todo.id) && !result.visible.has(todo.id)) {
      changed = true;
      continue;
    }
    const subtodos = visibleTodos(todo.subtodos, result);
    if (subtodos === todo.subtodos) {
      kept.push(todo);
    } else {
      changed = true;
      kept.push({ ...todo, subtodos });
    }
  }
  return changed ? kept : todos;
}
