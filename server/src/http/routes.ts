// The REST calls under /api.

import type { FastifyError, FastifyInstance, FastifyReply, FastifyRequest } from "fastify";
import type { SignInSettings } from "../config.ts";
import { checkCreate, checkMembers, checkOps, checkUpdate, isWorkspaceId } from "../domain/bodies.ts";
import type { SyncService } from "../domain/service.ts";
import type { Outcome } from "../domain/outcome.ts";
import type { Hub } from "../hub/hub.ts";
import { HUB_PATH } from "../hub/hub.ts";
import { callerOf } from "./auth.ts";
import { EncodedText } from "./encoding.ts";
import { errorHandler, sendJson, sendOutcome, sendRefusal } from "./errors.ts";

interface IdParams {
  id: string;
}

function badId(id: string, reply: FastifyReply): FastifyReply | undefined {
  return isWorkspaceId(id)
    ? undefined
    : sendRefusal(reply, 400, "The workspace id must be a lower-case UUID.");
}

// The sync engine discards a batch answered 400 and fetches the workspace again; any other refusal
// keeps the batch queued and sends it again with every later flush. A batch refused for its size
// would so come back for ever and hold up every later edit of the workspace: it is a 400 as well.
function refusedBatch<T>(outcome: Outcome<T>): Outcome<T> {
  return !outcome.ok && outcome.status === 413 ? { ...outcome, status: 400 } : outcome;
}

function batchErrorHandler(error: FastifyError, request: FastifyRequest, reply: FastifyReply): FastifyReply {
  if (error.statusCode === 413) error.statusCode = 400;
  return errorHandler(error, request, reply);
}

export function configRoute(app: FastifyInstance, signIn: SignInSettings): void {
  app.get("/api/config", async (_request, reply) => reply.send(signIn));
}

export function apiRoutes(app: FastifyInstance, service: SyncService, hub: Hub): void {
  app.get("/api/state", async (request, reply) => {
    const { text, etag } = await service.state(callerOf(request));
    // Checked again every time; unchanged, it is answered without a body.
    void reply.header("ETag", etag).header("Cache-Control", "private, no-cache");
    if (request.headers["if-none-match"] === etag) return reply.code(304).send();
    return sendJson(reply, new EncodedText(text));
  });

  app.post("/api/workspaces", async (request, reply) => {
    const body = checkCreate(request.body);
    if (!body.ok) return sendOutcome(reply, body);
    return sendOutcome(reply, await service.create(callerOf(request), body.value));
  });

  app.get<{ Params: IdParams }>("/api/workspaces/:id", async (request, reply) => {
    return (
      badId(request.params.id, reply) ??
      sendOutcome(reply, await service.workspace(callerOf(request), request.params.id))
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

  app.post<{ Params: IdParams }>(
    "/api/workspaces/:id/ops",
    { errorHandler: batchErrorHandler },
    async (request, reply) => {
      const bad = badId(request.params.id, reply);
      if (bad !== undefined) return bad;
      const body = checkOps(request.body);
      if (!body.ok) return sendOutcome(reply, refusedBatch(body));
      return sendOutcome(
        reply,
        refusedBatch(await service.ops(callerOf(request), request.params.id, body.value)),
      );
    },
  );

  app.post<{ Querystring: { negotiateVersion?: string } }>(
    `${HUB_PATH}/negotiate`,
    async (request, reply) => {
      const version = Number(request.query.negotiateVersion ?? 0);
      return reply.send(hub.negotiate(callerOf(request), Number.isFinite(version) ? version : 0));
    },
  );
}
