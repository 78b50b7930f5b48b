import { useLayoutEffect, useState } from "preact/hooks";
import type { Todo } from "../../store/types";

/** Where a top-level block gets its to-do's newest copy when the list hands it over without drawing. */
export interface TodoFeed {
  latest(todo: Todo): Todo;
  listen(id: number, redraw: () => void): () => void;
}

/** `todo`, or its newer copy from `feed`; the block draws itself again when the feed has one. */
export function useFedTodo(feed: TodoFeed | undefined, todo: Todo): Todo {
  const [, setDraws] = useState(0);
  const id = todo.id;
  useLayoutEffect(() => feed?.listen(id, () => setDraws((n) => n + 1)), [feed, id]);
  return feed ? feed.latest(todo) : todo;
}
