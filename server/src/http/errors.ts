// Every refusal is a JSON object {error} with a text a person can read.

import type { FastifyError, FastifyReply, FastifyRequest } from "fastify";
import type { Outcome } from "../domain/outcome.ts";
import { EncodedText, chooseEncoding } from "./encoding.ts";

export function sendRefusal(reply: FastifyReply, status: number, error: string): FastifyReply {
  return reply.code(status).type("application/json; charset=utf-8").send({ error });
}

/** Answers a JSON text with 200, compressed as the client accepts. */
export async function sendJson(reply: FastifyReply, text: EncodedText): Promise<FastifyReply> {
  const { body, encoding } = await text.body(chooseEncoding(reply.request.headers["accept-encoding"]));
  void reply.code(200).type("application/json; charset=utf-8").header("Vary", "Accept-Encoding");
  if (encoding !== "identity") void reply.header("Content-Encoding", encoding);
  return reply.send(body);
}

/** Answers an outcome: its JSON text with 200 (204 for none), or its refusal. */
export async function sendOutcome(
  reply: FastifyReply,
  outcome: Outcome<EncodedText | undefined>,
): Promise<FastifyReply> {
  if (!outcome.ok) return sendRefusal(reply, outcome.status, outcome.error);
  if (outcome.value === undefined) return reply.code(204).send();
  return sendJson(reply, outcome.value);
}

const TEXTS: Readonly<Record<string, string>> = {
  FST_ERR_CTP_BODY_TOO_LARGE: "The body is too large.",
  FST_ERR_CTP_INVALID_MEDIA_TYPE: "The body must be JSON (Content-Type: application/json).",
  FST_ERR_CTP_EMPTY_JSON_BODY: "The body is empty.",
  FST_ERR_CTP_INVALID_JSON_BODY: "The body is not valid JSON.",
};

export function errorHandler(
  error: FastifyError,
  request: FastifyRequest,
  reply: FastifyReply,
): FastifyReply {
  const status = error.statusCode ?? 500;
  if (status >= 500) {
    request.log.error(
      { err: { message: error.message, code: error.code, stack: error.stack } },
      "request failed",
    );
    return sendRefusal(reply, 500, "The server failed; the change was not made.");
  }
  const text =
    (error.code !== undefined ? TEXTS[error.code] : undefined) ??
    (status === 400 ? "The body is not valid JSON." : error.message);
  return sendRefusal(reply, status, text);
}
