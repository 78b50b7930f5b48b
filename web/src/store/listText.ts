// The JSON text of the workspace list, equal to JSON.stringify's, built from the texts of the root
// to-dos and workspaces that did not change, kept by identity: published versions are never changed in
// place, so a keystroke serialises the root to-do it happened in and links the rest.

import type { Todo, Workspace, WorkspaceList } from "./types";

/**
 * "[" + the texts + "]" by concatenation, which links the kept texts instead of copying them (a join
 * copies the whole list into a new string); the one copy is made where the text is stored.
 */
function listOf(texts: readonly string[]): string {
  let text = "[";
  for (let i = 0; i < texts.length; i += 1) text += i === 0 ? texts[i] : `,${texts[i]}`;
  return text + "]";
}

/** JSON.stringify's text of a record whose `children` (a list) are written by `childText`. */
function recordText<T extends object, C>(record: T, childrenKey: keyof T, childText: (child: C) => string) {
  let text = "{";
  for (const key of Object.keys(record)) {
    const value: unknown = record[key as keyof T];
    // undefined for what JSON leaves out (undefined, functions).
    const part =
      key === childrenKey && Array.isArray(value)
        ? listOf((value as C[]).map(childText))
        : (JSON.stringify(value) as string | undefined);
    if (part !== undefined) text += (text.length === 1 ? "" : ",") + JSON.stringify(key) + ":" + part;
  }
  return text + "}";
}

const isRecord = (value: unknown): value is object =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export class ListText {
  private readonly roots = new WeakMap<Todo, string>();
  private readonly workspaces = new WeakMap<Workspace, string>();
  /** Root to-dos serialised (not taken from the kept texts) so far: what the writes cost. */
  built = 0;

  /** Equal to JSON.stringify(todo), for a root to-do. */
  readonly rootText = (todo: Todo): string => {
    let text = isRecord(todo) ? this.roots.get(todo) : undefined;
    if (text === undefined) {
      this.built += 1;
      // null where JSON.stringify writes null for a list element it cannot write.
      text = JSON.stringify(todo) ?? "null";
      if (isRecord(todo)) this.roots.set(todo, text);
    }
    return text;
  };

  private workspaceText = (workspace: Workspace): string => {
    if (!isRecord(workspace)) return JSON.stringify(workspace) ?? "null";
    let text = this.workspaces.get(workspace);
    if (text === undefined) {
      text = recordText(workspace, "todos", this.rootText);
      this.workspaces.set(workspace, text);
    }
    return text;
  };

  /** Equal to JSON.stringify(list). */
  of(list: WorkspaceList): string {
    return listOf(list.map(this.workspaceText));
  }

  /** Equal to JSON.stringify(todos): one workspace's to-dos (the sync server stores them so). */
  todos(list: readonly Todo[]): string {
    return listOf(list.map(this.rootText));
  }
}
