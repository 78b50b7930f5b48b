// A workspace as the client reads it, and its answer's JSON text.

import { EncodedText } from "../http/encoding.ts";
import type { WorkspaceRecord } from "../storage/storage.ts";
import { treeText } from "./limits.ts";
import type { WorkspaceSnapshot } from "./ops.ts";

export function snapshotOf(record: WorkspaceRecord): WorkspaceSnapshot {
  return {
    id: record.id,
    name: record.name,
    ...(record.color === null ? {} : { color: record.color }),
    owner: record.owner,
    members: record.members,
    version: record.version,
    todos: record.todos,
  };
}

/** A snapshot as the JSON text of its answer, made once; the to-dos' part is the text that was stored. */
export type SnapshotText = EncodedText;

export function snapshotText(
  record: WorkspaceRecord,
  todosJson: string = treeText(record.todos),
): SnapshotText {
  const { todos: _todos, ...head } = snapshotOf(record);
  return new EncodedText(`${JSON.stringify(head).slice(0, -1)},"todos":${todosJson}}`);
}
