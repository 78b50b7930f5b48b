// The REST calls under /api.

import type { FastifyInstance, FastifyReply } from "fastify";
import type { SignInSettings } from "../config.ts";
import { checkCreate, checkMembers, checkOps, checkUpdate, isWorkspaceId } from "../domain/bodies.ts";
import type { SyncService } from "../domain/service.ts";
import type { Hub } from "../hub/hub.ts";
import { HUB_PATH } from "../hub/hub.ts";
import { callerOf } from "./auth.ts";
import { sendOutcome, sendRefusal } from "./errors.ts";

interface IdParams {
  id: string;
}

function badId(id: string, reply: FastifyReply): FastifyReply | undefined {
  return isWorkspaceId(id)
    ? undefined
    : sendRefusal(reply, 400, "The workspace id must be a lower-case UUID.");
}

export function configRoute(app: FastifyInstance, signIn: SignInSettings): void {
  app.get("/api/config", async (_request, reply) => reply.send(signIn));
}

export function apiRoutes(app: FastifyInstance, service: SyncService, hub: Hub): void {
  app.get("/api/state", async (request, reply) => reply.send(service.state(callerOf(request))));

  app.post("/api/workspaces", async (request, reply) => {
    const body = checkCreate(request.body);
    if (!body.ok) return sendOutcome(reply, body);
    return sendOutcome(reply, await service.create(callerOf(request), body.value));
  });

  app.get<{ Params: IdParams }>("/api/workspaces/:id", async (request, reply) => {
    return (
      badId(request.params.id, reply) ??
      sendOutcome(reply, service.workspace(callerOf(request), request.params.id))
    );
  });

  app.put<{ Params: IdParams }>("/api/workspaces/:id", async (request, reply) => {
    const bad = badId(request.params.id, reply);
    if (bad !== undefined) return bad;
    const body = checkUpdate(request.body);
    if (!body.ok) return sendOutcome(reply, body);
    return sendOutcome(reply, await service.update(callerOf(request), request.params.id, body.value));
  });

  app.delete<{ Params: IdParams }>("/api/workspaces/:id", async (request, reply) => {
    return (
      badId(request.params.id, reply) ??
      sendOutcome(reply, await service.remove(callerOf(request), request.params.id))
    );
  });

  app.put<{ Params: IdParams }>("/api/workspaces/:id/members", async (request, reply) => {
    const bad = badId(request.params.id, reply);
    if (bad !== undefined) return bad;
    const body = checkMembers(request.body);
    if (!body.ok) return sendOutcome(reply, body);
    return sendOutcome(reply, await service.setMembers(callerOf(request), request.params.id, body.value));
  });

  app.post<{ Params: IdParams }>("/api/workspaces/:id/leave", async (request, reply) => {
    return (
      badId(request.params.id, reply) ??
      sendOutcome(reply, await service.leave(callerOf(request), request.params.id))
    );
  });

  app.post<{ Params: IdParams }>("/api/workspaces/:id/ops", async (request, reply) => {
    const bad = badId(request.params.id, reply);
    if (bad !== undefined) return bad;
    const body = checkOps(request.body);
    if (!body.ok) return sendOutcome(reply, body);
    return sendOutcome(reply, await service.ops(callerOf(request), request.params.id, body.value));
  });

  app.post<{ Querystring: { negotiateVersion?: string } }>(
    `${HUB_PATH}/negotiate`,
    async (request, reply) => {
      const version = Number(request.query.negotiateVersion ?? 0);
      return reply.send(hub.negotiate(callerOf(request), Number.isFinite(version) ? version : 0));
    },
  );
}
