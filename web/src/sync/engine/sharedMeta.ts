// How a workspace takes on what the server says about it, and the ids of new shared workspaces.

import type { Workspace } from "../../store/types";
import type { WorkspaceSnapshot } from "../serverRecords";

/** The workspace with the snapshot's name, colour and sharing; its to-dos and pin stay. */
export function withSharedMeta(workspace: Workspace, snapshot: WorkspaceSnapshot): Workspace {
  const { color: _old, ...rest } = workspace;
  return {
    ...rest,
    name: snapshot.name,
    ...(snapshot.color === undefined || snapshot.color === "" ? {} : { color: snapshot.color }),
    shared: { id: snapshot.id, owner: snapshot.owner, members: snapshot.members },
  };
}

const hex = (bytes: Uint8Array): string => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");

/** A random version-4 UUID, lower case. */
export function newSharedId(random: typeof globalThis.crypto | undefined = globalThis.crypto): string {
  if (typeof random?.randomUUID === "function") return random.randomUUID().toLowerCase();
  const bytes = new Uint8Array(16);
  if (random) random.getRandomValues(bytes);
  else for (let i = 0; i < 16; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = ((bytes[6] ?? 0) & 15) | 64;
  bytes[8] = ((bytes[8] ?? 0) & 63) | 128;
  const text = hex(bytes);
  return `${text.slice(0, 8)}-${text.slice(8, 12)}-${text.slice(12, 16)}-${text.slice(16, 20)}-${text.slice(20)}`;
}
