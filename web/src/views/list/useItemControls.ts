// The list's one listener per kind of event for the controls of all its to-dos: the control is the
// clicked element's nearest `data-control`, its to-do the nearest `todo-item` block (by `data-id`);
// a Completed header outside any block is the list's own group.

import { useContext, useRef, useState } from "preact/hooks";
import { ROOT_COMPLETED_GROUP, findTodo } from "../../store/tree";
import type { Todo } from "../../store/types";
import { SharingContext } from "../../sync/presence";
import { isContextMenuKey, menuAnchorFor } from "../common/contextMenuKey";
import { CONTROL_ATTRIBUTE, type ItemControl } from "../todo/itemControl";
import {
  lowerPriority,
  showTodoMenu,
  toggleAssign,
  toggleDone,
  type TodoHandlers,
} from "../todo/todoControls";
import { todoIdOf } from "../todo/todoIdOf";

export interface ItemControlsInput extends TodoHandlers {
  /** The to-dos drawn, whose ids the blocks carry. */
  readonly todos: readonly Todo[];
  readonly onToggleCollapse: (id: number) => void;
  readonly onToggleCompletedGroup: (id: number) => void;
  readonly onTagClick?: ((tag: string) => void) | undefined;
  readonly onDragStart: (event: MouseEvent, todo: Todo) => void;
}

interface Hit {
  readonly control: ItemControl;
  readonly element: Element;
  /** The to-do's block and the to-do, or null for the list's own Completed group. */
  readonly block: Element | null;
  readonly todo: Todo | null;
}

function hitOf(event: Event, todos: readonly Todo[]): Hit | null {
  const target = event.target instanceof Element ? event.target : null;
  const element = target?.closest(`[${CONTROL_ATTRIBUTE}]`);
  if (!element || !(event.currentTarget as Element).contains(element)) return null;
  const control = element.getAttribute(CONTROL_ATTRIBUTE) as ItemControl;
  const block = element.closest(".todo-item");
  const id = todoIdOf(block);
  const todo = id === null ? null : (findTodo(todos, id) ?? null);
  // A block no longer among the to-dos (drawn out as it goes) does nothing.
  if (block && !todo) return null;
  return { control, element, block, todo };
}

export interface ItemControls {
  readonly onMouseDown: (event: MouseEvent) => void;
  readonly onClick: (event: MouseEvent) => void;
  readonly onContextMenu: (event: MouseEvent) => void;
  /** Shift+F10 or the Menu key on a to-do: its menu, below its card. */
  readonly onKeyDown: (event: KeyboardEvent) => void;
}

export function useItemControls(input: ItemControlsInput): ItemControls {
  const sharing = useContext(SharingContext);
  // The listeners stay; they read the newest draw's to-dos and handlers here.
  const latest = useRef({ input, sharing });
  latest.current = { input, sharing };

  const [controls] = useState<ItemControls>(() => ({
    onMouseDown(event) {
      const hit = hitOf(event, latest.current.input.todos);
      if (!hit) return;
      // Keeps the focus, and the caret, in the text field that has it.
      event.preventDefault();
      if (hit.control === "drag" && hit.todo) latest.current.input.onDragStart(event, hit.todo);
    },
    onClick(event) {
      const { input: p, sharing: s } = latest.current;
      const hit = hitOf(event, p.todos);
      if (!hit) return;
      const { todo, block } = hit;
      if (hit.control === "group") return p.onToggleCompletedGroup(todo?.id ?? ROOT_COMPLETED_GROUP);
      if (hit.control === "groupDelete")
        return todo ? p.onDeleteCompletedSubtodos(todo.id) : p.onDeleteAllCompleted();
      if (!todo || !block) return;
      if (hit.control === "done") toggleDone(todo, block, p);
      else if (hit.control === "priority") lowerPriority(todo, p);
      else if (hit.control === "tag") p.onTagClick?.(hit.element.getAttribute("data-tag") ?? "");
      else if (hit.control === "assign") toggleAssign(todo, s, p);
      else if (hit.control === "collapse") p.onToggleCollapse(todo.id);
      else if (hit.control === "delete") p.onDelete(todo.id);
    },
    onContextMenu: (event) => openMenu(event),
    onKeyDown(event) {
      if (isContextMenuKey(event)) openMenu(event);
    },
  }));
  const openMenu = (event: Event) => {
    const { input: p, sharing: s } = latest.current;
    const card = event.target instanceof Element ? event.target.closest("[data-todo-card]") : null;
    const block = card?.closest(".todo-item");
    const id = todoIdOf(block ?? null);
    const todo = id === null ? undefined : findTodo(p.todos, id);
    if (!card || !block || !todo) return;
    event.preventDefault();
    event.stopPropagation();
    showTodoMenu(todo, block, s, p, menuAnchorFor(event, card));
  };
  return controls;
}
