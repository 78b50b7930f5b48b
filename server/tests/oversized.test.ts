// A body over the size cap is read to its end and answered, however slowly it uploads, so the client
// sees the refusal instead of a connection closed under it; only a body past the ceiling is cut off.

import { request } from "node:https";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer, tlsDir } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const CAP = 256 * 1024;
/** The server's ceiling: 16 times the cap. */
const CEILING = 16 * CAP;

let server: TestServer;
let token: string;
let id: string;

beforeAll(async () => {
  server = await startServer({ settings: { maxBodyBytes: CAP } });
  token = await server.signer.token("ann");
  id = newId();
  const made = await call(server.url, "POST", "/workspaces", {
    token,
    body: { id, name: "W", members: [], todos: [{ id: 1, text: "a", done: false, subtodos: [] }] },
  });
  expect(made.status).toBe(200);
});

afterAll(() => server.dispose());

/** A JSON body of exactly `bytes` bytes: a batch padded with spaces. */
function bodyOf(bytes: number): Buffer {
  const batch = JSON.stringify({ ops: [{ type: "put", id: 1, parentId: null, fields: { text: "b" } }] });
  return Buffer.from(batch + " ".repeat(bytes - batch.length));
}

interface Upload {
  readonly status: number | null;
  readonly body: string;
  /**
   * The upload failed at some point (the server closed the connection under it), even after an early
   * answer: a browser then reports the request as failed and never shows the answer.
   */
  readonly failed: boolean;
}

/** Uploads in 32 KiB chunks with a pause after each, slower than the server answers. */
async function upload(path: string, body: Buffer, options: { chunked?: boolean } = {}): Promise<Upload> {
  let status: number | null = null;
  let text = "";
  let failed = false;
  let answered!: () => void;
  const answer = new Promise<void>((done) => (answered = done));
  const sent = request(
    `${server.url}/api${path}`,
    {
      method: "POST",
      ca: readFileSync(join(tlsDir(), "ca.crt")),
      headers: {
        Authorization: `Bearer ${token}`,
        "Content-Type": "application/json",
        ...(options.chunked === true ? {} : { "Content-Length": String(body.length) }),
      },
    },
    (response) => {
      status = response.statusCode ?? null;
      response.on("data", (chunk: Buffer) => (text += chunk.toString()));
      response.on("close", answered);
    },
  );
  const uploaded = new Promise<void>((done) => {
    sent.on("error", () => {
      failed = true;
      done();
      answered();
    });
    void (async () => {
      for (let at = 0; at < body.length && !sent.destroyed; at += 32 * 1024) {
        sent.write(body.subarray(at, at + 32 * 1024));
        await new Promise((wait) => setTimeout(wait, 2));
      }
      sent.end(done);
    })();
  });
  await Promise.all([answer, uploaded]);
  return { status, body: text, failed };
}

describe("oversized bodies", () => {
  it.each([
    ["at the cap", CAP, false, 200],
    ["one byte past the cap", CAP + 1, false, 400],
    ["2.8 MB, chunked", 2_800_000, true, 400],
    ["at the ceiling", CEILING, false, 400],
  ])("a batch %s is read through and answered %i", async (_name, bytes, chunked, status) => {
    const answer = await upload(`/workspaces/${id}/ops`, bodyOf(bytes), { chunked });
    expect(answer).toMatchObject({ status, failed: false });
    if (status === 400) expect(JSON.parse(answer.body)).toEqual({ error: "The body is too large." });
  });

  it("answers a new workspace past the cap 413, read through as well", async () => {
    const answer = await upload("/workspaces", bodyOf(CAP + 1));
    expect(answer).toMatchObject({ status: 413, failed: false });
  });

  it.each([
    ["announced past the ceiling", false],
    ["chunked past the ceiling", true],
  ])("a batch %s is cut off unread, and the server goes on", async (_name, chunked) => {
    const answer = await upload(`/workspaces/${id}/ops`, bodyOf(CEILING + 1), { chunked });
    // It may see its refusal or a closed connection; never an accepted batch.
    if (!answer.failed) expect(answer.status).toBe(400);
    expect((await call(server.url, "GET", `/workspaces/${id}`, { token })).status).toBe(200);
  });
});
