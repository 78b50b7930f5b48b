import type { Priority, RecurValue, Todo } from "../store/types";
import type { ParseResult } from "./smartInput";
import { tagKey } from "./tokens";

/** A change of a to-do's fields: absent = unchanged, null = remove the property. */
export interface TodoFields {
  text?: string;
  tags?: readonly string[] | null;
  priority?: Priority | null;
  recur?: RecurValue | null;
  assignee?: string | null;
}

/** A parse adds tags and replaces priority and rule; it never takes any of them away. */
export function mergeSmartFields(todo: Todo, parsed: ParseResult): TodoFields {
  const existing = todo.tags ?? [];
  const keys = new Set(existing.map(tagKey));
  const tags = [...existing, ...parsed.tags.filter((tag) => !keys.has(tagKey(tag)))];
  return {
    text: parsed.text,
    tags: tags.length > 0 ? tags : null,
    priority: parsed.priority ?? todo.priority ?? null,
    recur: parsed.recur ?? todo.recur ?? null,
  };
}

/** The to-do's fields written back as tokens, "" when it has none. */
export function formatSmartSuffix(todo: Todo): string {
  const parts = (todo.tags ?? []).map((tag) => `#${tag}`);
  if (todo.priority !== undefined) parts.push("!".repeat(todo.priority));
  if (todo.recur !== undefined) parts.push(`@${todo.recur}`);
  return parts.join(" ");
}
