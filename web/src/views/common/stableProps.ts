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

/**
 * Whether two records hold the same keys with the same values: `sameAt` judges each key's pair, by
 * identity unless told otherwise.
 */
export function sameValues<T extends object>(
  a: T,
  b: T,
  sameAt: (key: keyof T, x: T[keyof T], y: T[keyof T]) => boolean = (_key, x, y) => Object.is(x, y),
): boolean {
  const keys = Object.keys(b) as (keyof T)[];
  return keys.length === Object.keys(a).length && keys.every((key) => sameAt(key, a[key], b[key]));
}
