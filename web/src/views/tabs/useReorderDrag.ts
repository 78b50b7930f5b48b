import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { dropSlot, dropTargetAt, movedIndex, passedDragThreshold } from "./reorder";
import type { DropTarget, Point } from "./reorder";

interface DragState {
  readonly pressed: number | null;
  readonly press: Point | null;
  readonly dragging: boolean;
  readonly target: DropTarget | null;
}

const IDLE: DragState = { pressed: null, press: null, dragging: false, target: null };

export interface ReorderDrag {
  readonly pressed: number | null;
  readonly dragging: boolean;
  readonly target: DropTarget | null;
  /** Handlers for the element of workspace `index`. */
  item(index: number): {
    onPointerDown: (event: PointerEvent) => void;
    onPointerMove: (event: PointerEvent) => void;
  };
  /** The pointer leaving the strip or the popover clears the drop target. */
  readonly onPointerLeave: () => void;
  /**
   * The index a click on `index` means. The click that follows a drop released over the dragged element
   * still names its old place; it goes to where the workspace moved instead.
   */
  clickIndex(index: number): number;
}

/** Drag to reorder within one strip or popover; each has its own, so drags never cross between them. */
export function useReorderDrag(onReorder: (from: number, to: number) => void): ReorderDrag {
  const [state, setState] = useState<DragState>(IDLE);
  const live = useRef(state);
  const reorder = useRef(onReorder);
  reorder.current = onReorder;
  const detach = useRef<(() => void) | null>(null);
  const lastDrop = useRef<{ from: number; moved: number } | null>(null);

  const update = (next: DragState) => {
    live.current = next;
    setState(next);
  };

  const end = () => {
    detach.current?.();
    detach.current = null;
    update(IDLE);
  };

  useEffect(() => () => detach.current?.(), []);

  // The document's cursor and text selection belong to the dragging state alone, so they change in
  // the same draw as it, not a frame later.
  useLayoutEffect(() => {
    if (!state.dragging) return;
    const style = document.body.style;
    const before = { cursor: style.cursor, userSelect: style.userSelect };
    style.cursor = "grabbing";
    style.userSelect = "none";
    return () => {
      style.cursor = before.cursor;
      style.userSelect = before.userSelect;
    };
  }, [state.dragging]);

  const press = (index: number, event: PointerEvent) => {
    if (event.button !== 0) return;
    detach.current?.();
    const onMove = (move: PointerEvent) => {
      const current = live.current;
      if (current.dragging || !current.press) return;
      if (passedDragThreshold(current.press, { x: move.clientX, y: move.clientY }))
        update({ ...current, dragging: true });
    };
    const onUp = () => {
      const { pressed, dragging, target } = live.current;
      if (dragging && target && pressed !== null) {
        const to = dropSlot(target);
        lastDrop.current = { from: pressed, moved: movedIndex(pressed, to) };
        setTimeout(() => (lastDrop.current = null), 0);
        end();
        reorder.current(pressed, to);
      } else end();
    };
    document.addEventListener("pointermove", onMove);
    document.addEventListener("pointerup", onUp);
    document.addEventListener("pointercancel", end);
    detach.current = () => {
      document.removeEventListener("pointermove", onMove);
      document.removeEventListener("pointerup", onUp);
      document.removeEventListener("pointercancel", end);
    };
    update({ pressed: index, press: { x: event.clientX, y: event.clientY }, dragging: false, target: null });
  };

  const hover = (index: number, event: PointerEvent) => {
    const current = live.current;
    if (!current.dragging || current.pressed === index) return;
    const rect = (event.currentTarget as Element).getBoundingClientRect();
    const target = dropTargetAt(index, rect, event.clientX);
    if (current.target?.wsIndex !== target.wsIndex || current.target.before !== target.before)
      update({ ...current, target });
  };

  return {
    pressed: state.pressed,
    dragging: state.dragging,
    target: state.target,
    item: (index) => ({
      onPointerDown: (event) => press(index, event),
      onPointerMove: (event) => hover(index, event),
    }),
    onPointerLeave: () => {
      if (live.current.target) update({ ...live.current, target: null });
    },
    clickIndex: (index) => (lastDrop.current?.from === index ? lastDrop.current.moved : index),
  };
}

/** The drop marker for the element of `index`: a 2 px accent bar 3 px outside the side it will land on. */
export function dropMarkerSide(target: DropTarget | null, index: number): "before" | "after" | null {
  if (!target || target.wsIndex !== index) return null;
  return target.before ? "before" : "after";
}
