import type { RefObject } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { PasteRow } from "./pasteRows";
import { ROW_HEIGHT, rowWindow } from "./rowWindow";
import type { RowWindow } from "./rowWindow";

/** The scrolling box's padding above the first row. */
const BOX_PADDING = 6;

interface View {
  readonly top: number;
  readonly height: number;
}

// A row's height depends on its text and on its indent, which the dialog changes.
const heightKey = (row: PasteRow) => `${row.id}:${row.depth}`;

/**
 * The rows of the paste dialog's box to draw: a paste of thousands of lines draws the rows near the view
 * and keeps the room of the others. Drawn rows are measured, rows never drawn count as one line. The
 * drawn rows are the box's children carrying `data-index`.
 */
export function useRowWindow(box: RefObject<HTMLElement | null>, rows: readonly PasteRow[]): RowWindow {
  const heights = useRef(new Map<string, number>()).current;
  // Before the box is laid out, it is at most the window's height.
  const [view, setView] = useState<View>(() => ({ top: 0, height: window.innerHeight }));
  const [, remeasured] = useState(0);
  const windowAt = (at: View) =>
    rowWindow(
      rows.length,
      (index) => {
        const row = rows[index];
        return (row && heights.get(heightKey(row))) ?? ROW_HEIGHT;
      },
      at.top,
      at.height,
    );
  const shown = windowAt(view);
  const latest = useRef({ shown, windowAt });
  latest.current = { shown, windowAt };

  // The drawn rows' heights, once they are in the page.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    let changed = false;
    for (const child of element.children) {
      const row = rows[Number((child as HTMLElement).dataset.index)];
      if (!row) continue;
      const height = (child as HTMLElement).offsetHeight;
      const key = heightKey(row);
      if (height > 0 && heights.get(key) !== height) {
        heights.set(key, height);
        changed = true;
      }
    }
    if (changed) remeasured((n) => n + 1);
  }, [box, rows, heights, view, shown.start, shown.end]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    let width = element.clientWidth;
    const follow = () => {
      const next = { top: element.scrollTop - BOX_PADDING, height: element.clientHeight };
      const { shown: now, windowAt: at } = latest.current;
      const moved = at(next);
      if (moved.start === now.start && moved.end === now.end) return;
      // A focused row about to go hands the focus to the dialog, which keeps the keyboard.
      const focused = document.activeElement?.closest<HTMLElement>("[data-index]");
      const index = Number(focused?.dataset.index);
      if (focused && element.contains(focused) && (index < moved.start || index >= moved.end))
        element.closest<HTMLElement>("[tabindex]")?.focus({ preventScroll: true });
      setView(next);
    };
    const resized = new ResizeObserver(() => {
      // Rows wrap anew in another width.
      if (element.clientWidth !== width) {
        width = element.clientWidth;
        heights.clear();
      }
      setView({ top: element.scrollTop - BOX_PADDING, height: element.clientHeight });
    });
    resized.observe(element);
    element.addEventListener("scroll", follow, { passive: true });
    // A focus that Tab moves scrolls the box: the rows beyond it are drawn before the next key.
    element.addEventListener("focusin", follow);
    return () => {
      resized.disconnect();
      element.removeEventListener("scroll", follow);
      element.removeEventListener("focusin", follow);
    };
  }, [box, heights]);

  return shown;
}
