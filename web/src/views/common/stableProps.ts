import { useRef } from "preact/hooks";

/**
 * `props` with each function replaced by one that keeps its identity from draw to draw and calls the
 * newest given: a child drawn again only when its props change then passes over a draw that changed
 * none of its values. Other values pass through as they are.
 */
export function useStableProps<T extends object>(props: T): T {
  const latest = useRef(props);
  latest.current = props;
  const wrappers = useRef(new Map<string, (...args: unknown[]) => unknown>());
  const stable: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(props)) {
    if (typeof value !== "function") {
      stable[key] = value;
      continue;
    }
    let wrapper = wrappers.current.get(key);
    if (!wrapper) {
      wrapper = (...args: unknown[]) =>
        (latest.current as Record<string, (...args: unknown[]) => unknown>)[key]?.(...args);
      wrappers.current.set(key, wrapper);
    }
    stable[key] = wrapper;
  }
  return stable as T;
}

/** `value` as it was at an earlier draw while `same` finds no difference, so it keeps its identity. */
export function useKeptWhileSame<T>(value: T, same: (kept: T, next: T) => boolean): T {
  const kept = useRef(value);
  if (kept.current !== value && !same(kept.current, value)) kept.current = value;
  return kept.current;
}
