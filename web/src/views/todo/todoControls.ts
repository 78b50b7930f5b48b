// What a to-do's controls and its context menu do, given the to-do's block in the page.

import { BOUNCE_EASING, burstConfetti, prefersReducedMotion } from "../../appearance";
import { popupMenu, type MenuAnchor } from "../../shell";
import type { Todo } from "../../store/types";
import type { TodoFields } from "../../syntax/fields";
import type { Sharing } from "../../sync/presence";
import { assigneeState, assigneeToggle } from "./assignee";
import { PRIORITY_CYCLE } from "./chipLabels";
import { buildTodoMenu, tagsWithout } from "./todoMenu";
import { keepFocusThroughTick } from "./tickFocus";

export interface TodoHandlers {
  readonly celebrations: boolean;
  readonly onToggleDone: (id: number) => void;
  readonly onUpdateFields: (id: number, fields: TodoFields, historyKey?: string) => void;
  readonly onDelete: (id: number) => void;
  readonly onDeleteAllCompleted: () => void;
  readonly onDeleteCompletedSubtodos: (id: number) => void;
}

const POP_KEYFRAMES: Keyframe[] = [
  { transform: "scale(1)" },
  { transform: "scale(0.8)", offset: 0.25 },
  { transform: "scale(1)" },
];

/** The block's own check mark, not one of its sub-to-dos'. */
const checkOf = (block: Element) => block.querySelector(":scope > .todo-card .check");

export function toggleDone(todo: Todo, block: Element, handlers: TodoHandlers): void {
  const check = checkOf(block);
  if (!todo.done && check && !prefersReducedMotion()) {
    check.animate(POP_KEYFRAMES, { duration: 450, easing: BOUNCE_EASING });
    if (handlers.celebrations) burstConfetti(check);
  }
  const restore = keepFocusThroughTick(block);
  handlers.onToggleDone(todo.id);
  restore();
}

export function toggleAssign(todo: Todo, sharing: Sharing, handlers: TodoHandlers): void {
  handlers.onUpdateFields(todo.id, assigneeToggle(assigneeState(todo, sharing), sharing.me));
}

export function lowerPriority(todo: Todo, handlers: TodoHandlers): void {
  if (todo.priority !== undefined)
    handlers.onUpdateFields(todo.id, { priority: PRIORITY_CYCLE[todo.priority] });
}

export function showTodoMenu(
  todo: Todo,
  block: Element,
  sharing: Sharing,
  handlers: TodoHandlers,
  at?: MenuAnchor,
): void {
  const set = (fields: TodoFields) => handlers.onUpdateFields(todo.id, fields);
  void popupMenu(
    buildTodoMenu(todo, assigneeState(todo, sharing), {
      toggleDone: () => toggleDone(todo, block, handlers),
      toggleAssign: () => toggleAssign(todo, sharing, handlers),
      setPriority: (priority) => set({ priority }),
      setRecur: (recur) => set({ recur }),
      removeTag: (tag) => set({ tags: tagsWithout(todo.tags, tag) }),
      delete: () => handlers.onDelete(todo.id),
      deleteAllCompleted: handlers.onDeleteAllCompleted,
      deleteCompletedSubtodos: () => handlers.onDeleteCompletedSubtodos(todo.id),
    }),
    at,
  );
}
