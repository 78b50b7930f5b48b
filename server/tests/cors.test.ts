// Cross-origin requests: the program's own origin with the headers it and the hub client send; nothing
// for any other origin.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer, ORIGIN } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;
beforeAll(async () => {
  server = await startServer();
});
afterAll(() => server.dispose());

const preflight = (origin: string, method: string, headers: string) =>
  fetch(`${server.url}/api/workspaces/00000000-0000-4000-8000-000000000000/ops`, {
    method: "OPTIONS",
    headers: {
      Origin: origin,
      "Access-Control-Request-Method": method,
      "Access-Control-Request-Headers": headers,
    },
  });

describe("CORS", () => {
  it("allows the program's origin with its methods and headers", async () => {
    for (const method of ["GET", "POST", "PUT", "DELETE"]) {
      const answer = await preflight(
        ORIGIN,
        method,
        "authorization,content-type,x-requested-with,x-signalr-user-agent",
      );
      expect(answer.status).toBe(204);
      expect(answer.headers.get("access-control-allow-origin")).toBe(ORIGIN);
      expect(answer.headers.get("access-control-allow-methods")).toContain(method);
      expect(answer.headers.get("access-control-allow-headers")?.toLowerCase().split(/, */)).toEqual([
        "authorization",
        "content-type",
        "x-requested-with",
        "x-signalr-user-agent",
      ]);
      expect(answer.headers.get("access-control-allow-credentials")).toBeNull();
    }
  });

  it("marks real answers for the program's origin only", async () => {
    const own = await fetch(`${server.url}/api/config`, { headers: { Origin: ORIGIN } });
    expect(own.headers.get("access-control-allow-origin")).toBe(ORIGIN);
    for (const origin of ["https://evil.example", "tasklark://localhost.evil", "null"]) {
      const other = await fetch(`${server.url}/api/config`, { headers: { Origin: origin } });
      expect(other.headers.get("access-control-allow-origin")).toBeNull();
      const answer = await preflight(origin, "POST", "authorization");
      expect(answer.headers.get("access-control-allow-origin")).toBeNull();
    }
  });

  // Without the header the page's fetch sees a refusal as a network failure and cannot tell a gone
  // workspace (404, 403) or a refused batch (400) from a server it cannot reach.
  it("marks refusals for the program's origin too, so the page can read their status", async () => {
    const owner = await server.signer.token("ann");
    const outsider = await server.signer.token("eve", { groups: [] });
    const id = newId();
    const made = await call(server.url, "POST", "/workspaces", {
      token: owner,
      body: { id, name: "W", members: [], todos: [] },
    });
    expect(made.status).toBe(200);
    const gone = newId();
    const refusals: [string, string, string, { token?: string; body?: unknown; rawBody?: string }, number][] =
      [
        ["no token", "GET", "/state", {}, 401],
        ["outside the group", "GET", "/state", { token: outsider }, 403],
        ["a gone workspace", "POST", `/workspaces/${gone}/ops`, { token: owner, body: { ops: [] } }, 404],
        ["a refused batch", "POST", `/workspaces/${id}/ops`, { token: owner, body: { ops: [{}] } }, 400],
        ["a body that is no JSON", "POST", `/workspaces/${id}/ops`, { token: owner, rawBody: "{" }, 400],
        ["no such path", "GET", "/nothing", { token: owner }, 404],
      ];
    for (const [what, method, path, options, status] of refusals) {
      const answer = await call(server.url, method, path, { ...options, headers: { Origin: ORIGIN } });
      expect([what, answer.status, answer.headers.get("access-control-allow-origin")]).toEqual([
        what,
        status,
        ORIGIN,
      ]);
    }
  });

  it("names no other header in a preflight answer", async () => {
    const answer = await preflight(ORIGIN, "POST", "x-custom");
    expect(answer.headers.get("access-control-allow-headers")?.toLowerCase()).not.toContain("x-custom");
  });
});
