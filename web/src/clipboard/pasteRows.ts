// The paste dialog's rows: the parsed tree flattened in pre-order with a depth each, and back.

import { MAX_DEPTH } from "../store/repair";
import type { Todo } from "../store/types";

export interface PasteRow {
  readonly id: number;
  readonly text: string;
  readonly done: boolean;
  /** 0 at the root level. */
  readonly depth: number;
  readonly tags?: Todo["tags"];
  readonly priority?: Todo["priority"];
  readonly recur?: Todo["recur"];
}

type SmartFields = Pick<Todo, "tags" | "priority" | "recur">;

/** `target` with the source's tags, priority and repeat rule where it has them. */
function withSmartFields<T extends object>(target: T, source: SmartFields): T & SmartFields {
  const out: T & { -readonly [K in keyof SmartFields]: SmartFields[K] } = target;
  if (source.tags !== undefined) out.tags = source.tags;
  if (source.priority !== undefined) out.priority = source.priority;
  if (source.recur !== undefined) out.recur = source.recur;
  return out;
}

/** Pre-order, a depth on each row; a stack rather than recursion, so a deep tree costs its rows alone. */
export function flattenTodos(todos: readonly Todo[], depth = 0): PasteRow[] {
  const rows: PasteRow[] = [];
  const stack: [Todo, number][] = [];
  const pushAll = (list: readonly Todo[], at: number) => {
    for (let i = list.length - 1; i >= 0; i -= 1) stack.push([list[i] as Todo, at]);
  };
  pushAll(todos, depth);
  for (let next = stack.pop(); next !== undefined; next = stack.pop()) {
    const [todo, at] = next;
    rows.push(withSmartFields({ id: todo.id, text: todo.text, done: todo.done, depth: at }, todo));
    pushAll(todo.subtodos, at + 1);
  }
  return rows;
}

/** Each row goes under the nearest earlier row of smaller depth, or to the root. */
export function buildTodoTree(rows: readonly PasteRow[]): Todo[] {
  const root: Todo[] = [];
  const stack: { depth: number; list: Todo[] }[] = [];
  for (const row of rows) {
    const subtodos: Todo[] = [];
    const todo: Todo = withSmartFields({ id: row.id, text: row.text, done: row.done, subtodos }, row);
    while (stack.length > 0 && (stack[stack.length - 1]?.depth ?? -1) >= row.depth) stack.pop();
    (stack[stack.length - 1]?.list ?? root).push(todo);
    stack.push({ depth: row.depth, list: subtodos });
  }
  return root;
}

/** The index after the row and the rows that follow it deeper than it. */
export function subtreeEnd(rows: readonly PasteRow[], index: number): number {
  const depth = rows[index]?.depth ?? 0;
  let end = index + 1;
  while (end < rows.length && (rows[end]?.depth ?? 0) > depth) end++;
  return end;
}

/**
 * At most one level below the row above, never the first row, and never a row whose subtree would then
 * pass the depth cap (depth counts from 0, so the deepest row allowed is at MAX_DEPTH - 1).
 */
export function canIndent(rows: readonly PasteRow[], index: number): boolean {
  const row = rows[index];
  const above = rows[index - 1];
  if (index === 0 || row === undefined || above === undefined || row.depth > above.depth) return false;
  const end = subtreeEnd(rows, index);
  for (let i = index; i < end; i++) if ((rows[i]?.depth ?? 0) + 1 >= MAX_DEPTH) return false;
  return true;
}

export function canOutdent(rows: readonly PasteRow[], index: number): boolean {
  return (rows[index]?.depth ?? 0) > 0;
}

function shiftSubtree(rows: readonly PasteRow[], index: number, by: number): PasteRow[] {
  const end = subtreeEnd(rows, index);
  return rows.map((row, i) => (i >= index && i < end ? { ...row, depth: row.depth + by } : row));
}

/** The row and its subtree one level deeper; the rows unchanged when that is not allowed. */
export function indentRow(rows: readonly PasteRow[], index: number): readonly PasteRow[] {
  return canIndent(rows, index) ? shiftSubtree(rows, index, 1) : rows;
}

/** The row and its subtree one level up; the rows after them keep their depth. */
export function outdentRow(rows: readonly PasteRow[], index: number): readonly PasteRow[] {
  return canOutdent(rows, index) ? shiftSubtree(rows, index, -1) : rows;
}

export function addLabel(count: number): string {
  return `Add ${count} ${count === 1 ? "todo" : "todos"}`;
}
