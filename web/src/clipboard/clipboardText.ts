// The plain text the program writes to and reads from the clipboard: one line per to-do, four spaces
// per level, the fields as tokens after the text.

import { newTodoIdRange, systemClock } from "../store/ids";
import type { Clock } from "../store/ids";
import type { StoreState, Todo } from "../store/types";
import { formatSmartSuffix } from "../syntax/fields";
import { MAX_DEPTH } from "../store/repair";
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

// C0 and C1 controls and DEL, all but the tab and the line breaks that shape the paste: text from
// other programs can carry them (a NUL from a terminal), and none of them belongs in a to-do.
// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTERS = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/gu;

/** The clipboard's text without its control characters. */
export function withoutControlCharacters(text: string): string {
  return text.replace(CONTROL_CHARACTERS, "");
}

/** The lines that nested past the depth cap, moved up to it, of each tree this module parsed. */
const movedUpLines = new WeakMap<readonly Todo[], number>();

/** How many lines of a parsed paste sat deeper than the depth cap and were put at it (0 for none). */
export function pasteMovedUp(todos: readonly Todo[]): number {
  return movedUpLines.get(todos) ?? 0;
}

/**
 * Each line with content becomes an open to-do; deeper indentation nests it under the line before, down
 * to the depth cap: a line deeper than that becomes the last sibling at the cap.
 */
export function parseClipboardTodos(text: string, clock: Clock = systemClock): Todo[] {
  const lines = withoutControlCharacters(text)
    .split(/\r?\n/)
    .map((line) => ({ indent: lineIndent(line), content: lineContent(line) }))
    .filter((line) => line.content !== "");
  if (lines.length === 0) return [];
  const first = newTodoIdRange(lines.length, clock);
  const root: Todo[] = [];
  const stack: OpenLevel[] = [{ indent: -1, list: root }];
  let movedUp = 0;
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
    // The stack holds the root and one open line a level: its length is the new line's level.
    if (stack.length > MAX_DEPTH) {
      stack.length = MAX_DEPTH;
      movedUp += 1;
    }
    stack[stack.length - 1]?.list.push(todo);
    stack.push({ indent, list: subtodos });
  });
  if (movedUp > 0) movedUpLines.set(root, movedUp);
  return root;
}
