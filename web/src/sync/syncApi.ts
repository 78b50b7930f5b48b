// The sync server's REST calls, each with the record it answers. Workspace ids go into paths as one
// encoded segment, whatever they hold.

import type { Todo } from "../store/types";
import { stripWorkspaceColor, type Op } from "./ops";
import { readServerState, readSnapshot, type ServerState, type WorkspaceSnapshot } from "./serverRecords";

export type ApiRequest = (
  method: "GET" | "POST" | "PUT" | "DELETE",
  path: string,
  body?: unknown,
) => Promise<unknown>;

export interface CreateBody {
  /** The UUID the client made for the new shared workspace. */
  readonly id: string;
  readonly name: string;
  /** Left out when the workspace has none. */
  readonly color?: string;
  /** The picked user ids, the creator not among them. */
  readonly members: readonly string[];
  readonly todos: readonly Todo[];
}

export interface SyncApi {
  state(): Promise<ServerState>;
  /** `known`: the workspace's to-dos as last read, which the answer takes wherever nothing changed. */
  workspace(id: string, known?: readonly Todo[]): Promise<WorkspaceSnapshot>;
  create(body: CreateBody): Promise<WorkspaceSnapshot>;
  update(id: string, name: string, color: string | null): Promise<WorkspaceSnapshot>;
  setMembers(id: string, members: readonly string[]): Promise<WorkspaceSnapshot>;
  remove(id: string): Promise<void>;
  leave(id: string): Promise<void>;
  ops(id: string, ops: readonly Op[], known?: readonly Todo[]): Promise<WorkspaceSnapshot>;
}

const workspacePath = (id: string): string => `/workspaces/${encodeURIComponent(id)}`;

export function makeSyncApi(request: ApiRequest): SyncApi {
  return {
    state: async () => readServerState(await request("GET", "/state")),
    workspace: async (id, known) => readSnapshot(await request("GET", workspacePath(id)), { known }),
    create: async (body) =>
      readSnapshot(
        await request("POST", "/workspaces", {
          id: body.id,
          name: body.name,
          ...(body.color === undefined ? {} : { color: body.color }),
          members: body.members,
          todos: stripWorkspaceColor(body.todos),
        }),
      ),
    update: async (id, name, color) => readSnapshot(await request("PUT", workspacePath(id), { name, color })),
    setMembers: async (id, members) =>
      readSnapshot(await request("PUT", `${workspacePath(id)}/members`, { members })),
    remove: async (id) => void (await request("DELETE", workspacePath(id))),
    leave: async (id) => void (await request("POST", `${workspacePath(id)}/leave`)),
    ops: async (id, ops, known) =>
      readSnapshot(await request("POST", `${workspacePath(id)}/ops`, { ops }), { known }),
  };
}
