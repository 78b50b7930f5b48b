// Signing keys from an https address (as the identity platform serves them), verified with the test
// authority, and the server's answer when that address cannot be reached.

import { createServer } from "node:https";
import type { Server } from "node:https";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call } from "./support/client.ts";
import { startServer, tlsDir } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";
import { makeSigner } from "./support/tokens.ts";
import type { Signer } from "./support/tokens.ts";

let keys: Server;
let keysUrl: string;
let signer: Signer;
let fetches = 0;
let server: TestServer;

beforeAll(async () => {
  signer = await makeSigner();
  keys = createServer(
    { cert: readFileSync(join(tlsDir(), "server.crt")), key: readFileSync(join(tlsDir(), "server.key")) },
    (request, response) => {
      fetches += 1;
      if (request.url !== "/keys") {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(signer.jwks));
    },
  );
  await new Promise<void>((done) => keys.listen(0, "127.0.0.1", done));
  keysUrl = `https://localhost:${(keys.address() as AddressInfo).port}`;
  server = await startServer({ settings: { jwks: `${keysUrl}/keys` } });
});

afterAll(async () => {
  await server.dispose();
  await new Promise((done) => keys.close(done));
});

describe("remote key set", () => {
  it("verifies tokens with keys fetched over HTTPS from a server of the test authority", async () => {
    const token = await signer.token("ann");
    expect((await call(server.url, "GET", "/state", { token })).status).toBe(200);
    expect((await call(server.url, "GET", "/state", { token })).status).toBe(200);
    expect(fetches).toBe(1);
  });

  it("answers 503, not 401, while the key set cannot be fetched", async () => {
    const broken = await startServer({ settings: { jwks: `${keysUrl}/missing` } });
    try {
      const token = await signer.token("ann");
      const answer = await call(broken.url, "GET", "/state", { token });
      expect(answer).toMatchObject({ status: 503, body: { error: expect.any(String) } });
    } finally {
      await broken.dispose();
    }
  });
});
