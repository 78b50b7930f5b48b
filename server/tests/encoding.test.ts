// Answers compressed as the client accepts them, read from the wire as the client receives them.

import { request } from "node:https";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer, tlsDir } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
let ann: string;
let big: string;
let small: string;

/** A GET as it arrives: status, headers and the body's bytes, undecoded. */
function raw(path: string, acceptEncoding: string | undefined) {
  return new Promise<{ status: number; headers: Record<string, unknown>; body: Buffer }>((done, fail) => {
    const sent = request(
      `${server.url}/api${path}`,
      {
        ca: readFileSync(join(tlsDir(), "ca.crt")),
        headers: {
          Authorization: `Bearer ${ann}`,
          ...(acceptEncoding === undefined ? {} : { "Accept-Encoding": acceptEncoding }),
        },
      },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (chunk: Buffer) => chunks.push(chunk));
        response.on("end", () =>
          done({ status: response.statusCode ?? 0, headers: response.headers, body: Buffer.concat(chunks) }),
        );
      },
    );
    sent.on("error", fail);
    sent.end();
  });
}

const decode = (body: Buffer, encoding: unknown): string =>
  (encoding === "br" ? brotliDecompressSync(body) : encoding === "gzip" ? gunzipSync(body) : body).toString();

beforeAll(async () => {
  server = await startServer();
  ann = await server.signer.token("ann", { name: "Ann" });
  const make = async (count: number) => {
    const id = newId();
    const todos = Array.from({ length: count }, (_, n) => ({
      id: n + 1,
      text: `To-do number ${n}`,
      done: false,
      subtodos: [],
    }));
    const answer = await call(server.url, "POST", "/workspaces", {
      token: ann,
      body: { id, name: "W", members: [], todos },
    });
    expect(answer.status).toBe(200);
    return id;
  };
  big = await make(2000);
  small = await make(1);
});

afterAll(() => server.dispose());

describe("compressed answers", () => {
  it.each([
    ["gzip, deflate, br", "br"],
    ["gzip, deflate", "gzip"],
    ["br;q=0, gzip", "gzip"],
    [undefined, undefined],
    ["identity", undefined],
  ])("Accept-Encoding %j gets %s, and the same workspace", async (accept, encoding) => {
    const plain = await raw(`/workspaces/${big}`, undefined);
    const answer = await raw(`/workspaces/${big}`, accept);
    expect(answer.status).toBe(200);
    expect(answer.headers["content-encoding"]).toBe(encoding);
    expect(answer.headers["vary"]).toBe("Accept-Encoding");
    expect(JSON.parse(decode(answer.body, encoding))).toEqual(JSON.parse(plain.body.toString()));
    if (encoding !== undefined) expect(answer.body.length * 10).toBeLessThan(plain.body.length);
  });

  it("compresses the answer to a batch, but not an answer too small to gain", async () => {
    const batch = await call(server.url, "POST", `/workspaces/${big}/ops`, {
      token: ann,
      body: { ops: [{ type: "put", id: 1, parentId: null, fields: { text: "changed" } }] },
      headers: { "Accept-Encoding": "gzip" },
    });
    expect(batch.headers.get("content-encoding")).toBe("gzip");
    expect((batch.body as { todos: { text: string }[] }).todos[0]?.text).toBe("changed");
    const tiny = await raw(`/workspaces/${small}`, "br");
    expect(tiny.headers["content-encoding"]).toBeUndefined();
    expect(JSON.parse(tiny.body.toString())).toMatchObject({ id: small });
    const refusal = await raw(`/workspaces/${newId()}`, "br");
    expect(refusal.status).toBe(404);
    expect(refusal.headers["content-encoding"]).toBeUndefined();
  });
});
