// Edits that a shared workspace could never store, refused where the user makes them (the paste, the
// to-do's text field) with words, before anything enters the sync queue. Local workspaces have no caps.

import type { Todo, Workspace } from "../store/types";
import type { ModalConfig } from "../views/dialogs/modalConfig";
import { WIRE_CAPS } from "./wireCaps";

const count = (n: number) => n.toLocaleString("en-US");

const notice = (title: string, subtitle: string): ModalConfig => ({
  title,
  subtitle,
  iconType: "info",
  isNotification: true,
});

/** To-dos of a tree at every depth, its deepest level (the root list is 1), and its longest text. */
function measure(todos: readonly Todo[]): { todos: number; depth: number; longest: number } {
  let total = 0;
  let depth = 0;
  let longest = 0;
  const stack: [readonly Todo[], number][] = [[todos, 1]];
  for (let next = stack.pop(); next !== undefined; next = stack.pop()) {
    const [list, level] = next;
    for (const todo of list) {
      total += 1;
      depth = Math.max(depth, level);
      longest = Math.max(longest, todo.text.length);
      stack.push([todo.subtodos, level + 1]);
    }
  }
  return { todos: total, depth, longest };
}

/** Why pasting `pasted` at the end of `workspace` can't be shared, or null when it can (or it isn't shared). */
export function pasteRefusal(workspace: Workspace | undefined, pasted: readonly Todo[]): ModalConfig | null {
  if (workspace?.shared === undefined) return null;
  const added = measure(pasted);
  const total = measure(workspace.todos).todos + added.todos;
  const nothing = "Nothing was pasted.";
  if (total > WIRE_CAPS.todos)
    return notice(
      "Too many todos to share",
      `“${workspace.name}” would hold ${count(total)} todos, and a shared workspace can hold at most ${count(WIRE_CAPS.todos)}. ${nothing}`,
    );
  if (added.depth > WIRE_CAPS.depth)
    return notice(
      "Nested too deep to share",
      `The pasted todos nest ${count(added.depth)} levels deep, and a shared workspace can nest at most ${WIRE_CAPS.depth}. ${nothing}`,
    );
  if (added.longest > WIRE_CAPS.textLength)
    return notice(
      "A pasted todo is too long to share",
      `One of the pasted todos has ${count(added.longest)} characters, and a todo in a shared workspace can have at most ${count(WIRE_CAPS.textLength)}. ${nothing}`,
    );
  // Measured as the server stores the workspace once the paste is appended: the to-dos' JSON text.
  const chars = JSON.stringify([...workspace.todos, ...pasted]).length;
  if (chars > WIRE_CAPS.workspaceChars)
    return notice(
      "Too much text to share",
      `“${workspace.name}” would hold ${count(chars)} characters of todos, and a shared workspace can hold at most ${count(WIRE_CAPS.workspaceChars)}. ${nothing}`,
    );
  return null;
}

/** Why a shared to-do can't take this text, or null when it can. */
export function sharedTextRefusal(text: string): ModalConfig | null {
  if (text.length <= WIRE_CAPS.textLength) return null;
  return notice(
    "This todo is too long to share",
    `The text would have ${count(text.length)} characters, and a todo in a shared workspace can have at most ${count(WIRE_CAPS.textLength)}. The change wasn't made.`,
  );
}
