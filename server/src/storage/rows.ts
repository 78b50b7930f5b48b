// A workspace as both databases store it: its to-dos as JSON text, its members in their own table.

import type { WorkspaceRecord } from "./storage.ts";

export interface WorkspaceRow {
  id: string;
  name: string;
  color: string | null;
  owner: string;
  version: number;
  todos: string;
}

export function recordOf(row: WorkspaceRow, members: readonly string[]): WorkspaceRecord {
  return {
    id: row.id,
    name: row.name,
    color: row.color,
    owner: row.owner,
    members,
    version: row.version,
    todos: JSON.parse(row.todos) as WorkspaceRecord["todos"],
  };
}
