// The export file: the workspace list as two-space JSON, without the sharing records.

import { repairWorkspaces } from "../store/repair";
import type { RepairOptions } from "../store/repair";
import type { Workspace, WorkspaceList } from "../store/types";

export const EXPORT_FILE_NAME = "tasklark-export.json";
export const EXPORT_FILTERS = [{ name: "JSON", extensions: ["json"] }] as const;

export function exportText(workspaces: WorkspaceList): string {
  return JSON.stringify(
    workspaces.map(({ shared: _shared, ...rest }) => rest),
    null,
    2,
  );
}

export type ImportFile =
  | { readonly kind: "notJson" }
  | { readonly kind: "invalid" }
  | {
      readonly kind: "valid";
      readonly workspaces: Workspace[];
      readonly problems: string[];
      /** To-dos nested past the depth cap, moved up to it. */
      readonly movedUp: number;
    };

const isWorkspaceRecord = (value: unknown): boolean =>
  typeof value === "object" &&
  value !== null &&
  !Array.isArray(value) &&
  Object.hasOwn(value, "name") &&
  typeof (value as { name: unknown }).name === "string" &&
  Object.hasOwn(value, "todos") &&
  Array.isArray((value as { todos: unknown }).todos);

/** A file passes when it is a list of records with a `name` and `todos`; what is inside them is mended. */
export function readImportFile(text: string, options: RepairOptions = {}): ImportFile {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: "notJson" };
  }
  if (!Array.isArray(value) || !value.every(isWorkspaceRecord)) return { kind: "invalid" };
  const { workspaces, problems, movedUp } = repairWorkspaces(value, options);
  return { kind: "valid", workspaces, problems, movedUp };
}
