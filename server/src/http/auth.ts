// The caller of every /api request but /api/config: the bearer token of the Authorization header.

import type { IncomingMessage, ServerResponse } from "node:http";
import type { FastifyReply, FastifyRequest } from "fastify";
import { bearerToken } from "../auth/tokens.ts";
import type { Caller, TokenVerifier } from "../auth/tokens.ts";
import type { SyncService } from "../domain/service.ts";
import { TOO_MANY_REQUESTS, UPLOADING_TOO_MUCH } from "./connections.ts";
import { sendRefusal } from "./errors.ts";

declare module "fastify" {
  interface FastifyRequest {
    caller: Caller | null;
  }
}

export interface AccountLimits {
  /** Counts the caller's request in progress, or answers false when the account holds too many. */
  readonly admit: (account: string, response: ServerResponse) => boolean;
  /** Counts a body's bytes, or answers the seconds until the account may send it. */
  readonly upload: (account: string, bytes: number) => number;
  /** Reads a refused body to its end (up to a number of bytes), at the account's pace. */
  readonly drainRefused: (account: string, stream: IncomingMessage, upTo: number) => Promise<void>;
  /** What a body of unknown length (chunked) counts as. */
  readonly maxBodyBytes: number;
}

export function authenticate(verify: TokenVerifier, service: SyncService, limits: AccountLimits) {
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
    if (!limits.admit(check.caller.id, reply.raw)) {
      void reply.header("Retry-After", "1");
      return sendRefusal(reply, 429, TOO_MANY_REQUESTS);
    }
    const wait = limits.upload(check.caller.id, bodyBytes(request, limits.maxBodyBytes));
    if (wait > 0) {
      await limits.drainRefused(check.caller.id, request.raw, limits.maxBodyBytes);
      void reply.header("Retry-After", String(wait));
      return sendRefusal(reply, 429, UPLOADING_TOO_MUCH);
    }
    service.seen(check.caller);
    request.caller = check.caller;
    return undefined;
  };
}

/**
 * The bytes a request's body counts for: what it announces, up to `cap` (past it only the cap is kept and
 * looked at); the cap for a chunked body; 0 for none.
 */
function bodyBytes(request: FastifyRequest, cap: number): number {
  const length = Number(request.headers["content-length"]);
  if (Number.isSafeInteger(length) && length >= 0) return Math.min(length, cap);
  return request.headers["transfer-encoding"] === undefined ? 0 : cap;
}

export function callerOf(request: FastifyRequest): Caller {
  if (request.caller === null) throw new Error("route without authentication");
  return request.caller;
}
