import { useEffect, useMemo, useState } from "preact/hooks";
import { TodoStore } from "./TodoStore";
import type { TodoOperations } from "./TodoStore";
import type { StoreState } from "./types";

export type TodoStoreHandle = StoreState & TodoOperations & { readonly store: TodoStore };

/**
 * The store's state and operations for a view. The main view creates the one store on mount (or hands
 * one in); the hook only subscribes, so operations never wait for a render.
 */
export function useTodoStore(create: () => TodoStore = () => new TodoStore()): TodoStoreHandle {
  const [store] = useState(create);
  const [state, setState] = useState(() => store.getState());
  useEffect(() => {
    setState(store.getState());
    return store.subscribe(setState);
  }, [store]);
  return useMemo(() => ({ ...state, ...store.operations, store }), [state, store]);
}
