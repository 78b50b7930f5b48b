// The plain text the program writes to and reads from the clipboard: one line per to-do, four spaces
// per level, the fields as tokens after the text.

import { newTodoIdRange, systemClock } from "../store/ids";
import type { Clock } from "../store/ids";
import type { StoreState, Todo } from "../store/types";
import { formatSmartSuffix } from "../syntax/fields";
import { parseSmartInput } from "../syntax/smartInput";

const INDENT = "    ";

/** Depth first, a to-do before its sub-to-dos; every to-do, done or not. */
export function formatTodosAsText(todos: readonly Todo[], depth = 0): string {
  let text = "";
  for (const todo of todos) {
    const suffix = formatSmartSuffix(todo);
    text += `${INDENT.repeat(depth)}- ${todo.text}${suffix === "" ? "" : ` ${suffix}`}\n`;
    text += formatTodosAsText(todo.subtodos, depth + 1);
  }
  return text;
}

/** What "Copy to clipboard" writes: the current workspace under its name, or in Show all every root list. */
export function clipboardTextOf(
  state: Pick<StoreState, "workspaces" | "currentWorkspaceIndex" | "isShowingAllTodos">,
) {
  if (state.isShowingAllTodos)
    return formatTodosAsText(state.workspaces.flatMap((workspace) => workspace.todos));
  const workspace = state.workspaces[state.currentWorkspaceIndex];
  return `${workspace?.name ?? ""}:\n${formatTodosAsText(workspace?.todos ?? [])}`;
}

// A number is a marker only when white space (or nothing) follows, so "3.5 hours" and "10:30 call"
// keep their numbers; a bullet may touch its text.
const LIST_MARKER = /^(?:\d+[.):](?:\s+|$)|[-*•·]\s*)/u;

/** The line trimmed, one leading list marker taken off, trimmed again. */
export function lineContent(line: string): string {
  return line.trim().replace(LIST_MARKER, "").trim();
}

/** Leading white-space characters, a tab counting four. */
export function lineIndent(line: string): number {
  const lead = /^\s*/u.exec(line)?.[0] ?? "";
  let indent = 0;
  for (const char of lead) indent += char === "\t" ? 4 : 1;
  return indent;
}

interface OpenLevel {
  readonly indent: number;
  readonly list: Todo[];
}

/** Each line with content becomes an open to-do; deeper indentation nests it under the line before. */
export function parseClipboardTodos(text: string, clock: Clock = systemClock): Todo[] {
  const lines = text
    .split(/\r?\n/)
    .map((line) => ({ indent: lineIndent(line), content: lineContent(line) }))
    .filter((line) => line.content !== "");
  if (lines.length === 0) return [];
  const first = newTodoIdRange(lines.length, clock);
  const root: Todo[] = [];
  const stack: OpenLevel[] = [{ indent: -1, list: root }];
  lines.forEach(({ indent, content }, index) => {
    const parsed = parseSmartInput(content);
    const subtodos: Todo[] = [];
    const todo: { -readonly [K in keyof Todo]: Todo[K] } = {
      id: first + index,
      text: parsed.text,
      done: false,
      subtodos,
    };
    if (parsed.tags.length > 0) todo.tags = parsed.tags;
    if (parsed.priority !== null) todo.priority = parsed.priority;
    if (parsed.recur !== null) todo.recur = parsed.recur;
    while (stack.length > 1 && (stack[stack.length - 1]?.indent ?? -1) >= indent) stack.pop();
    stack[stack.length - 1]?.list.push(todo);
    stack.push({ indent, list: subtodos });
  });
  return root;
}
