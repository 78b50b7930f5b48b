import { useRef } from "preact/hooks";
import type { Todo } from "../../store";
import { computeSearchResult } from "../../syntax/search";
import type { SearchResult } from "../../syntax/search";

/**
 * The search result is computed when a search becomes active and again when the query or the view
 * changes; edits to the to-dos do not recompute it, so a to-do that stops matching stays in view.
 */
export function useSearchResult(active: boolean, query: string, viewKey: number, todos: readonly Todo[]) {
  const cache = useRef<{ key: string; result: SearchResult } | null>(null);
  if (!active) {
    cache.current = null;
    return null;
  }
  const key = `${viewKey}\u0000${query}`;
  if (cache.current?.key !== key) cache.current = { key, result: computeSearchResult(todos, query) };
  return cache.current.result;
}
