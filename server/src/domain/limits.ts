// Size caps. A body over one of them is answered 413 and never reaches storage. A workspace's tree is
// held to the caps of the wire (the page's table, which its engine and views keep to) also after a batch
// has grown it.

import { ListText, WIRE_CAPS } from "./ops.ts";
import type { Todo, TreeCap, TreeCaps } from "./ops.ts";

export const LIMITS = {
  /** To-dos in one workspace, at every depth. */
  todosPerWorkspace: WIRE_CAPS.todos,
  /** Nesting of sub-to-dos. */
  depth: WIRE_CAPS.depth,
  /** The stored JSON of one workspace's to-dos. */
  workspaceChars: WIRE_CAPS.workspaceChars,
  /** Members of one workspace, the owner included. */
  members: 500,
  nameChars: 200,
  colorChars: 64,
  userIdChars: 256,
} as const;

export interface TreeSize {
  readonly todos: number;
  readonly depth: number;
}

interface Node {
  readonly subtodos: readonly Node[];
}

export function treeSize(todos: readonly Node[]): TreeSize {
  let count = 0;
  let deepest = 0;
  const stack: [readonly Node[], number][] = [[todos, 1]];
  while (stack.length > 0) {
    const [list, depth] = stack.pop() as [readonly Node[], number];
    if (list.length > 0 && depth > deepest) deepest = depth;
    for (const todo of list) {
      count += 1;
      stack.push([todo.subtodos, depth + 1]);
    }
  }
  return { todos: count, depth: deepest };
}

// Trees are never changed in place, and a batch copies only the paths to what it changes: the size and
// the text of every root to-do it left alone are the ones measured and written before.
const rootSizes = new WeakMap<Todo, TreeSize>();
const texts = new ListText();

/** The JSON text of a tree, equal to JSON.stringify's. */
export const treeText = (todos: readonly Todo[]): string => texts.todos(todos);

function measured(todos: readonly Todo[]): TreeSize {
  let count = 0;
  let deepest = 0;
  for (const root of todos) {
    let size = rootSizes.get(root);
    if (size === undefined) {
      size = treeSize([root]);
      rootSizes.set(root, size);
    }
    count += size.todos;
    deepest = Math.max(deepest, size.depth);
  }
  return { todos: count, depth: deepest };
}

/** The caps a batch is held to while it is applied. */
export const TREE_CAPS: TreeCaps = {
  todos: LIMITS.todosPerWorkspace,
  depth: LIMITS.depth,
  chars: LIMITS.workspaceChars,
};

/** What a tree past a cap is refused with. */
export const CAP_REFUSALS: Readonly<Record<TreeCap, string>> = {
  todos: `A workspace may hold at most ${LIMITS.todosPerWorkspace} to-dos.`,
  depth: `Sub-to-dos may nest at most ${LIMITS.depth} levels deep.`,
  chars: `A workspace may hold at most ${LIMITS.workspaceChars} characters of to-dos.`,
};

/** A stored tree's to-do count and JSON length, where a batch starts from. */
export function treeStart(todos: readonly Todo[]): { todos: number; chars: number } {
  return { todos: measured(todos).todos, chars: texts.todos(todos).length };
}

/**
 * A tree as it would be stored: its JSON text, or the refusal text when it is over a cap. The shape is
 * measured first: a tree may nest to-dos thousands of levels deep, too deep to write out as JSON.
 */
export function storedTree(todos: readonly Todo[]): { json: string } | { tooLarge: string } {
  const size = measured(todos);
  if (size.todos > LIMITS.todosPerWorkspace) return { tooLarge: CAP_REFUSALS.todos };
  if (size.depth > LIMITS.depth) return { tooLarge: CAP_REFUSALS.depth };
  const json = texts.todos(todos);
  if (json.length > LIMITS.workspaceChars) return { tooLarge: CAP_REFUSALS.chars };
  return { json };
}
