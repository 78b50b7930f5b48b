import type { RefObject } from "preact";
import { useCallback, useEffect, useRef } from "preact/hooks";
import type { Todo } from "../../store/types";
import { AUTO_SCROLL_STEP, autoScrollDirection, computeDropTarget } from "./dropTarget";
import type { DropCandidate } from "./dropTarget";
import type { Point } from "./flipPlan";
import { cardOf, measurePositions, pointIn } from "./measure";

interface DragSession {
  readonly id: number;
  readonly block: HTMLElement;
  readonly ghost: HTMLElement;
  readonly indicator: HTMLElement;
  /** The pointer's distance from the grabbed card's vertical centre. */
  readonly offsetY: number;
  /** Of the dragged subtree, the to-do itself included. */
  readonly levels: number;
  x: number;
  y: number;
  target: { parentId: number | null; index: number } | null;
  dropParent: HTMLElement | null;
  direction: -1 | 0 | 1;
  frame: number | null;
  readonly stop: () => void;
}

export interface TodoDragOptions {
  readonly listRef: RefObject<HTMLElement | null>;
  readonly newRowRef: RefObject<HTMLElement | null>;
  readonly registry: ReadonlyMap<number, HTMLElement>;
  readonly onMoveTodo: (id: number, parentId: number | null, index: number) => void;
  readonly handOver: (positions: Map<number, Point>) => void;
}

function readCandidates(list: HTMLElement): DropCandidate[] {
  const candidates: DropCandidate[] = [];
  for (const block of list.querySelectorAll<HTMLElement>(".todo-item")) {
    const card = block.firstElementChild;
    if (!card?.classList.contains("todo-card")) continue;
    const box = card.getBoundingClientRect();
    if (box.height === 0) continue;
    const parent = block.getAttribute("data-parent-id");
    candidates.push({
      id: Number(block.getAttribute("data-id")),
      depth: Number(block.getAttribute("data-depth") ?? 0) || 0,
      parentId: parent === null || parent === "" ? null : Number(parent),
      top: box.top,
      bottom: box.bottom,
      middle: box.top + box.height / 2,
      left: box.left,
    });
  }
  return candidates;
}

/** Levels of a to-do's subtree, itself included. */
function treeLevels(todo: Todo): number {
  let deepest = 1;
  const stack: [Todo, number][] = [[todo, 1]];
  for (let next = stack.pop(); next !== undefined; next = stack.pop()) {
    deepest = Math.max(deepest, next[1]);
    for (const child of next[0].subtodos) stack.push([child, next[1] + 1]);
  }
  return deepest;
}

/** A copy of the card to follow the pointer; field values are not attributes, so they are copied over. */
function ghostOf(card: HTMLElement): HTMLElement {
  const ghost = card.cloneNode(true) as HTMLElement;
  const from = card.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input, textarea");
  const to = ghost.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input, textarea");
  from.forEach((field, i) => {
    const copy = to[i];
    if (copy) copy.value = field.value;
  });
  return ghost;
}

/**
 * Drag and drop of to-dos by their handle: a ghost follows the pointer, a line shows where the to-do
 * would land, the horizontal position picks the nesting level, and the list scrolls near its edges.
 * Returns the grab handler for the items.
 */
export function useTodoDrag(options: TodoDragOptions): (event: MouseEvent, todo: Todo) => void {
  const latest = useRef(options);
  latest.current = options;
  const session = useRef<DragSession | null>(null);

  const computeTarget = useCallback((s: DragSession) => {
    s.dropParent?.classList.remove("drop-parent");
    s.dropParent = null;
    const list = latest.current.listRef.current;
    if (!list || !s.indicator.isConnected) return;
    const box = list.getBoundingClientRect();
    const place = computeDropTarget(readCandidates(list), s.x, s.y, box, s.levels);
    s.indicator.hidden = place === null;
    s.target = place && { parentId: place.parentId, index: place.index };
    if (place === null) return;
    if (place.dropParentId !== null) {
      const card = latest.current.registry.get(place.dropParentId)?.firstElementChild;
      if (card instanceof HTMLElement) {
        card.classList.add("drop-parent");
        s.dropParent = card;
      }
    }
    Object.assign(s.indicator.style, {
      left: `${place.indicator.left}px`,
      top: `${place.indicator.top}px`,
      width: `${place.indicator.width}px`,
    });
  }, []);

  const finish = useCallback((s: DragSession, drop: boolean) => {
    s.stop();
    s.direction = 0;
    if (s.frame !== null) cancelAnimationFrame(s.frame);
    s.frame = null;
    s.dropParent?.classList.remove("drop-parent");
    const { listRef, newRowRef, registry, handOver, onMoveTodo } = latest.current;
    const list = listRef.current;
    if (drop && s.target && list) {
      // The moved to-do starts its layout animation from where the ghost was let go.
      const positions = measurePositions(registry, list);
      positions.set(s.id, pointIn(s.ghost.getBoundingClientRect(), list.getBoundingClientRect(), list));
      handOver(positions);
      onMoveTodo(s.id, s.target.parentId, s.target.index);
    }
    s.block.classList.remove("drag-hidden");
    s.ghost.remove();
    s.indicator.remove();
    if (newRowRef.current) newRowRef.current.style.visibility = "";
    session.current = null;
  }, []);

  const onDragStart = useCallback(
    (event: MouseEvent, todo: Todo) => {
      event.preventDefault();
      if (session.current) return;
      const { registry, newRowRef, listRef } = latest.current;
      const block = registry.get(todo.id);
      if (!block) return;
      const card = block.firstElementChild?.classList.contains("todo-card") ? cardOf(block) : block;
      const box = card.getBoundingClientRect();
      const offsetY = event.clientY - box.top - box.height / 2;
      const ghost = ghostOf(card);
      ghost.classList.add("dragging");
      Object.assign(ghost.style, {
        width: `${box.width}px`,
        left: `${box.left}px`,
        top: `${event.clientY - offsetY}px`,
      });
      document.body.appendChild(ghost);
      block.classList.add("drag-hidden");
      const indicator = document.createElement("div");
      indicator.className = "drop-indicator";
      document.body.appendChild(indicator);
      if (newRowRef.current) newRowRef.current.style.visibility = "hidden";

      const step = () => {
        s.frame = null;
        const list = listRef.current;
        if (s.direction === 0 || !list) return;
        list.scrollTop += s.direction * AUTO_SCROLL_STEP;
        computeTarget(s);
        s.frame = requestAnimationFrame(step);
      };
      const onMove = (move: MouseEvent) => {
        s.x = move.clientX;
        s.y = move.clientY;
        ghost.style.top = `${move.clientY - offsetY}px`;
        computeTarget(s);
        const list = listRef.current;
        s.direction = list ? autoScrollDirection(move.clientY, list.getBoundingClientRect()) : 0;
        if (s.direction !== 0 && s.frame === null) s.frame = requestAnimationFrame(step);
      };
      const onUp = () => finish(s, true);
      // Escape and a window that loses focus end the drag without moving anything.
      const onKey = (key: KeyboardEvent) => {
        if (key.key !== "Escape") return;
        key.preventDefault();
        key.stopPropagation();
        finish(s, false);
      };
      const onBlur = () => finish(s, false);
      const s: DragSession = {
        id: todo.id,
        block,
        ghost,
        indicator,
        offsetY,
        levels: treeLevels(todo),
        x: event.clientX,
        y: event.clientY,
        target: null,
        dropParent: null,
        direction: 0,
        frame: null,
        stop: () => {
          document.removeEventListener("mousemove", onMove);
          document.removeEventListener("mouseup", onUp);
          document.removeEventListener("keydown", onKey, true);
          window.removeEventListener("blur", onBlur);
        },
      };
      session.current = s;
      computeTarget(s);
      document.addEventListener("mousemove", onMove);
      document.addEventListener("mouseup", onUp);
      document.addEventListener("keydown", onKey, true);
      window.addEventListener("blur", onBlur);
    },
    [computeTarget, finish],
  );

  useEffect(
    () => () => {
      if (session.current) finish(session.current, false);
    },
    [finish],
  );

  return onDragStart;
}
