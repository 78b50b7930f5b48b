// Texts of the chips and the check button, apart from the view so they can be checked with a fixed clock.

import type { Priority, Todo } from "../../store/types";
import { PRIORITY_LABELS } from "../../syntax/priority";
import { formatBackLabel, nextDueDate, recurLabel } from "../../syntax/recur";

/** A click on the priority chip lowers the priority one step: High, Medium, Low, none. */
export const PRIORITY_CYCLE: Readonly<Record<Priority, Priority | null>> = Object.freeze({
  3: 2,
  2: 1,
  1: null,
});

export function checkTitle(todo: Pick<Todo, "done" | "priority">): string {
  const base = todo.done ? "Mark as undone" : "Mark as done";
  return todo.priority === undefined ? base : `${base} · ${PRIORITY_LABELS[todo.priority]} priority`;
}

export function priorityChipTitle(priority: Priority, clickable: boolean): string {
  return `${PRIORITY_LABELS[priority]} priority${clickable ? " (click to change)" : ""}`;
}

export interface RepeatChip {
  readonly label: string;
  readonly title: string;
}

/** A done repeating to-do says when it comes back; any other names its rule. */
export function repeatChip(
  recur: string,
  done: boolean,
  doneAt: number | undefined,
  now: Date = new Date(),
  locale?: string,
): RepeatChip {
  // Repaired data only holds known rules; an unknown one is shown as it is stored.
  const rule = recurLabel(recur) ?? recur;
  const repeats = `Repeats ${rule.toLowerCase()}`;
  const due = done && doneAt !== undefined ? nextDueDate(recur, doneAt) : null;
  if (due === null) return { label: rule, title: repeats };
  const back = formatBackLabel(due, now, locale);
  return { label: `Back ${back}`, title: `${repeats}, back ${back}` };
}

export function tagChipTitle(tag: string, clickable: boolean): string | undefined {
  return clickable ? `Show todos tagged #${tag}` : undefined;
}
