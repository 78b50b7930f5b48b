import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { RefObject } from "preact";

export interface IndicatorPlace {
  readonly left: number;
  readonly width: number;
  readonly visible: boolean;
}

/**
 * The highlight behind the current tab. It is measured after every render, since anything drawn on an
 * earlier tab (a colour dot, the shared icon, avatars) moves the current one without resizing it, and
 * whenever any tab changes size without a render. Without a current tab it keeps its place, hidden.
 */
export function useTabIndicator(
  tabs: RefObject<Map<number, HTMLElement>>,
  currentTab: number | null,
): IndicatorPlace | null {
  const [place, setPlace] = useState<IndicatorPlace | null>(null);
  const held = useRef<IndicatorPlace | null>(null);
  const measureRef = useRef<() => void>(() => {});

  measureRef.current = () => {
    const element = currentTab === null ? undefined : tabs.current?.get(currentTab);
    const last = held.current;
    let next: IndicatorPlace | null;
    if (element) next = { left: element.offsetLeft, width: element.offsetWidth, visible: true };
    else next = last && { ...last, visible: false };
    if (next?.left === last?.left && next?.width === last?.width && next?.visible === last?.visible) return;
    held.current = next;
    setPlace(next);
  };

  const observer = useRef<ResizeObserver | null>(null);
  const observed = useRef(new Set<HTMLElement>());
  useEffect(
    () => () => {
      observer.current?.disconnect();
      observer.current = null;
      observed.current.clear();
    },
    [],
  );

  useLayoutEffect(() => {
    measureRef.current();
    const resize = (observer.current ??= new ResizeObserver(() => measureRef.current()));
    const now = new Set(tabs.current?.values() ?? []);
    for (const element of observed.current)
      if (!now.has(element)) {
        resize.unobserve(element);
        observed.current.delete(element);
      }
    for (const element of now)
      if (!observed.current.has(element)) {
        resize.observe(element);
        observed.current.add(element);
      }
  });

  return place;
}
