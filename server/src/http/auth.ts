// The caller of every /api request but /api/config: the bearer token of the Authorization header.

import type { ServerResponse } from "node:http";
import type { FastifyReply, FastifyRequest } from "fastify";
import { bearerToken } from "../auth/tokens.ts";
import type { Caller, TokenVerifier } from "../auth/tokens.ts";
import type { SyncService } from "../domain/service.ts";
import { TOO_MANY_REQUESTS } from "./connections.ts";
import { sendRefusal } from "./errors.ts";

declare module "fastify" {
  interface FastifyRequest {
    caller: Caller | null;
  }
}

/** `admit` counts the caller's request in progress, or answers false when the account holds too many. */
export function authenticate(
  verify: TokenVerifier,
  service: SyncService,
  admit: (account: string, response: ServerResponse) => boolean,
) {
  return async (request: FastifyRequest, reply: FastifyReply): Promise<FastifyReply | undefined> => {
    const token = bearerToken(request.headers.authorization);
    if (token === undefined) {
      void reply.header("WWW-Authenticate", "Bearer");
      return sendRefusal(reply, 401, "Sign in first: this request needs an access token.");
    }
    const check = await verify(token);
    if (!check.ok) {
      if (check.status === 401) void reply.header("WWW-Authenticate", 'Bearer error="invalid_token"');
      return sendRefusal(reply, check.status, check.error);
    }
    if (!admit(check.caller.id, reply.raw)) {
      void reply.header("Retry-After", "1");
      return sendRefusal(reply, 429, TOO_MANY_REQUESTS);
    }
    service.seen(check.caller);
    request.caller = check.caller;
    return undefined;
  };
}

export function callerOf(request: FastifyRequest): Caller {
  if (request.caller === null) throw new Error("route without authentication");
  return request.caller;
}
