// The entries of a to-do's context menu, built apart from the shell that shows them.

import type { MenuItem } from "../../shell";
import { countProgress } from "../../store/tree";
import type { Priority, RecurValue, Todo } from "../../store/types";
import { PRIORITY_LABELS } from "../../syntax/priority";
import { RECUR_LABELS } from "../../syntax/recur";
import { RECUR_VALUES } from "../../store/types";

export interface TodoMenuActions {
  readonly toggleDone: () => void;
  readonly toggleAssign: () => void;
  readonly setPriority: (priority: Priority | null) => void;
  readonly setRecur: (recur: RecurValue | null) => void;
  readonly removeTag: (tag: string) => void;
  readonly delete: () => void;
  readonly deleteAllCompleted: () => void;
  readonly deleteCompletedSubtodos: () => void;
}

export interface TodoMenuState {
  readonly canAssign: boolean;
  readonly mine: boolean;
}

const PRIORITIES: readonly Priority[] = [3, 2, 1];

export function buildTodoMenu(todo: Todo, state: TodoMenuState, actions: TodoMenuActions): MenuItem[] {
  const items: MenuItem[] = [
    { kind: "item", text: todo.done ? "Mark as undone" : "Mark as done", action: actions.toggleDone },
  ];
  if (state.canAssign) {
    items.push({
      kind: "item",
      text: state.mine ? "Unassign me" : "Assign to me",
      action: actions.toggleAssign,
    });
  }
  items.push({
    kind: "submenu",
    text: "Priority",
    items: PRIORITIES.map((priority) => ({
      kind: "check",
      text: `${PRIORITY_LABELS[priority]}  ${"!".repeat(priority)}`,
      checked: todo.priority === priority,
      action: () => actions.setPriority(todo.priority === priority ? null : priority),
    })),
  });
  items.push({
    kind: "submenu",
    text: "Repeat",
    items: [
      ...RECUR_VALUES.map((recur): MenuItem => ({
        kind: "check",
        text: RECUR_LABELS.get(recur) ?? recur,
        checked: todo.recur === recur,
        action: () => actions.setRecur(todo.recur === recur ? null : recur),
      })),
      { kind: "separator" },
      {
        kind: "item",
        text: "Don't repeat",
        enabled: todo.recur !== undefined,
        action: () => actions.setRecur(null),
      },
    ],
  });
  const tags = todo.tags ?? [];
  if (tags.length > 0) {
    items.push({ kind: "separator" });
    for (const tag of tags)
      items.push({ kind: "item", text: `Remove #${tag}`, action: () => actions.removeTag(tag) });
  }
  items.push(
    { kind: "separator" },
    { kind: "item", text: "Delete", action: actions.delete },
    { kind: "item", text: "Delete all completed", action: actions.deleteAllCompleted },
  );
  if (todo.subtodos.length > 0) {
    items.push({
      kind: "item",
      text: "Delete completed subtodos",
      enabled: countProgress(todo.subtodos).done > 0,
      action: actions.deleteCompletedSubtodos,
    });
  }
  return items;
}

/** The tags left after removing one (exact match); null when none are left, so the property goes. */
export function tagsWithout(tags: readonly string[] | undefined, tag: string): readonly string[] | null {
  const left = (tags ?? []).filter((t) => t !== tag);
  return left.length > 0 ? left : null;
}
