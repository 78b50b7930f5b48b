// Cross-origin requests: the program's own origin with the headers it and the hub client send; nothing
// for any other origin.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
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

  it("names no other header in a preflight answer", async () => {
    const answer = await preflight(ORIGIN, "POST", "x-custom");
    expect(answer.headers.get("access-control-allow-headers")?.toLowerCase()).not.toContain("x-custom");
  });
});
