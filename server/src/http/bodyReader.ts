// JSON bodies, read to a hard ceiling. A body over the cap is still read to its end (and thrown away as
// it comes) before it is refused, so the client sees the refusal: a server that answers and closes
// while the body is still uploading leaves browsers with a network failure instead (WebKit's "Load
// failed"), which the sync engine takes for "try again later". Only a body past the ceiling is cut off.

import type { IncomingMessage } from "node:http";
import type { FastifyInstance, FastifyRequest } from "fastify";
import { errorCodes } from "fastify";

/** How far past the cap a body is still read through to answer it. */
export const BODY_CEILING_FACTOR = 16;

/** Reads the body; resolves with it, or null when it is over `cap` (read through to its end). */
export function readCapped(stream: IncomingMessage, cap: number, ceiling: number): Promise<Buffer | null> {
  const announced = Number(stream.headers["content-length"]);
  if (announced > ceiling) return Promise.reject(new errorCodes.FST_ERR_CTP_BODY_TOO_LARGE());
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let received = 0;
    const onData = (chunk: Buffer): void => {
      received += chunk.length;
      if (received > ceiling) {
        stream.off("data", onData);
        stream.off("end", onEnd);
        reject(new errorCodes.FST_ERR_CTP_BODY_TOO_LARGE());
        return;
      }
      // Past the cap nothing more is kept: only counted.
      if (received <= cap) chunks.push(chunk);
      else chunks.length = 0;
    };
    const onEnd = (): void => resolve(received > cap ? null : Buffer.concat(chunks, received));
    stream.on("data", onData);
    stream.once("end", onEnd);
    stream.once("error", reject);
    stream.resume();
  });
}

/** Takes over application/json: bodies up to `cap` bytes are parsed, larger ones refused (413). */
export function cappedJsonBodies(app: FastifyInstance, cap: number): void {
  const parseJson = app.getDefaultJsonParser("error", "error");
  const ceiling = cap * BODY_CEILING_FACTOR;
  app.removeContentTypeParser("application/json");
  app.addContentTypeParser("application/json", (request: FastifyRequest, payload, done) => {
    readCapped(payload, cap, ceiling).then(
      (body) => {
        if (body === null) done(new errorCodes.FST_ERR_CTP_BODY_TOO_LARGE(), undefined);
        else parseJson(request, body.toString("utf8"), done);
      },
      (error: Error) => done(error, undefined),
    );
  });
}
