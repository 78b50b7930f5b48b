// Who may do what: every call as every kind of caller, each on a fresh workspace of `owner` shared with
// `member`.

import { generateKeyPair, SignJWT } from "jose";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";
import { AUDIENCE, ISSUER } from "./support/tokens.ts";

type Role =
  | "owner"
  | "member"
  | "outsider"
  | "outsideGroup"
  | "noToken"
  | "otherIssuer"
  | "strangerKey"
  | "otherAudience"
  | "expired"
  | "noScope"
  | "otherScope"
  | "appOnly";
const ROLES: Role[] = [
  "owner",
  "member",
  "outsider",
  "outsideGroup",
  "noToken",
  "otherIssuer",
  "strangerKey",
  "otherAudience",
  "expired",
  "noScope",
  "otherScope",
  "appOnly",
];

interface Case {
  readonly call: string;
  readonly method: string;
  readonly path: (id: string) => string;
  readonly body?: (id: string) => unknown;
  readonly expect: Record<Role, number>;
}

// Refused identities answer the same for every call.
const BAD = {
  outsideGroup: 403,
  noToken: 401,
  otherIssuer: 401,
  strangerKey: 401,
  otherAudience: 401,
  expired: 401,
  noScope: 403,
  otherScope: 403,
  appOnly: 403,
} as const;

const CASES: Case[] = [
  {
    call: "state",
    method: "GET",
    path: () => "/state",
    expect: { owner: 200, member: 200, outsider: 200, ...BAD },
  },
  {
    call: "create",
    method: "POST",
    path: () => "/workspaces",
    body: () => ({ id: newId(), name: "New", members: [], todos: [] }),
    expect: { owner: 200, member: 200, outsider: 200, ...BAD },
  },
  {
    call: "workspace",
    method: "GET",
    path: (id) => `/workspaces/${id}`,
    expect: { owner: 200, member: 200, outsider: 404, ...BAD },
  },
  {
    call: "update",
    method: "PUT",
    path: (id) => `/workspaces/${id}`,
    body: () => ({ name: "Renamed", color: "red" }),
    expect: { owner: 200, member: 403, outsider: 404, ...BAD },
  },
  {
    call: "setMembers",
    method: "PUT",
    path: (id) => `/workspaces/${id}/members`,
    body: () => ({ members: ["member", "outsider"] }),
    expect: { owner: 200, member: 403, outsider: 404, ...BAD },
  },
  {
    call: "ops",
    method: "POST",
    path: (id) => `/workspaces/${id}/ops`,
    body: () => ({ ops: [{ type: "put", id: 1, parentId: null, fields: { text: "edited" } }] }),
    expect: { owner: 200, member: 200, outsider: 404, ...BAD },
  },
  {
    call: "leave",
    method: "POST",
    path: (id) => `/workspaces/${id}/leave`,
    expect: { owner: 403, member: 204, outsider: 404, ...BAD },
  },
  {
    call: "remove",
    method: "DELETE",
    path: (id) => `/workspaces/${id}`,
    expect: { owner: 204, member: 403, outsider: 404, ...BAD },
  },
  {
    call: "negotiate",
    method: "POST",
    path: () => "/changes/negotiate?negotiateVersion=1",
    expect: { owner: 200, member: 200, outsider: 200, ...BAD },
  },
];

let server: TestServer;
const tokens = new Map<Role, string | undefined>();

beforeAll(async () => {
  server = await startServer();
  const sign = server.signer.token;
  const stranger = await generateKeyPair("ES256");
  const now = Math.floor(Date.now() / 1000);
  tokens.set("owner", await sign("owner"));
  tokens.set("member", await sign("member"));
  tokens.set("outsider", await sign("outsider"));
  tokens.set("outsideGroup", await sign("member", { groups: ["some-other-group"] }));
  tokens.set("noToken", undefined);
  tokens.set("otherIssuer", await sign("member", { issuer: "https://login.test/other-tenant/v2.0" }));
  tokens.set(
    "strangerKey",
    await new SignJWT({ oid: "member", groups: ["velmora-group"] })
      .setProtectedHeader({ alg: "ES256", kid: "test-key" })
      .setIssuer(ISSUER)
      .setAudience(AUDIENCE)
      .setExpirationTime(now + 3600)
      .sign(stranger.privateKey),
  );
  tokens.set("otherAudience", await sign("member", { audience: "api://someone-else" }));
  tokens.set("expired", await sign("member", { expiresIn: -3600 }));
  tokens.set("noScope", await sign("member", { scp: null }));
  tokens.set("otherScope", await sign("member", { scp: "Mail.Read" }));
  // An application's own token of the tenant: roles, no user's scope.
  tokens.set("appOnly", await sign("member", { scp: null, claims: { idtyp: "app", roles: ["Sync"] } }));
});

afterAll(() => server.dispose());

describe("authorisation", () => {
  for (const entry of CASES) {
    for (const role of ROLES) {
      it(`${entry.call} as ${role} answers ${entry.expect[role]}`, async () => {
        const id = newId();
        const owner = tokens.get("owner");
        const made = await call(server.url, "POST", "/workspaces", {
          token: owner,
          body: {
            id,
            name: "Shared",
            // Only where it matters: the member may be in only so many workspaces of others.
            members: role in BAD ? [] : ["member"],
            todos: [{ id: 1, text: "a", done: false, subtodos: [] }],
          },
        });
        expect(made.status).toBe(200);
        const token = tokens.get(role);
        const answer = await call(server.url, entry.method, entry.path(id), {
          ...(token === undefined ? {} : { token }),
          ...(entry.body === undefined ? {} : { body: entry.body(id) }),
        });
        expect(answer.status).toBe(entry.expect[role]);
        if (answer.status >= 400) expect(answer.body).toEqual({ error: expect.any(String) });
        if (answer.status === 401) expect(answer.headers.get("www-authenticate")).toMatch(/^Bearer/);
        // A refused call changed nothing.
        if (answer.status >= 400 && entry.call !== "state") {
          const after = await call(server.url, "GET", `/workspaces/${id}`, { token: owner });
          expect(after.body).toEqual(made.body);
        }
      });
    }
  }

  it("lets everyone of the issuer in when the group is 'everyone'", async () => {
    const open = await startServer({ settings: { group: "everyone" } });
    try {
      const token = await open.signer.token("loner", { groups: null, scp: "openid Sync" });
      expect((await call(open.url, "GET", "/state", { token })).status).toBe(200);
      // Only for this program's scope, granted by a user.
      const unscoped = await open.signer.token("loner", { groups: null, scp: null });
      expect(await call(open.url, "GET", "/state", { token: unscoped })).toMatchObject({
        status: 403,
        body: { error: "The access token does not grant this program's sharing (scope Sync)." },
      });
    } finally {
      await open.dispose();
    }
  });
});
