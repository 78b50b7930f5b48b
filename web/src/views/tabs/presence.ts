import { findTodo } from "../../store";
import type { Workspace } from "../../store";

/** Someone else present in a shared workspace, and the to-do they are at. */
export interface PresentPerson {
  readonly id: string;
  readonly name: string;
  readonly todo: number | null;
}

/** Shared workspace id → the people present in it. */
export type WorkspacePresence = ReadonlyMap<string, readonly PresentPerson[]>;

export const NO_WORKSPACE_PRESENCE: WorkspacePresence = new Map();

const TODO_TEXT_LIMIT = 40;

/** The people listed for a shared workspace; nobody for a local one. */
export function presentIn(workspace: Workspace, presence: WorkspacePresence): readonly PresentPerson[] {
  return workspace.shared ? (presence.get(workspace.shared.id) ?? []) : [];
}

/** One tooltip line per person: where they are, when that is a to-do with text, else "here". */
export function presenceTitle(workspace: Workspace, people: readonly PresentPerson[]): string {
  return people
    .map((person) => {
      const text = person.todo === null ? "" : (findTodo(workspace.todos, person.todo)?.text.trim() ?? "");
      if (text === "") return `${person.name} · here`;
      // Whole characters, so an emoji at the cut is never halved.
      const chars = [...text];
      const shown = chars.length > TODO_TEXT_LIMIT ? `${chars.slice(0, TODO_TEXT_LIMIT).join("")}…` : text;
      return `${person.name} · on “${shown}”`;
    })
    .join("\n");
}
