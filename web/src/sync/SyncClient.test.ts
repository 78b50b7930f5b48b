import { describe, expect, it } from "vitest";
import { todo } from "../store/testSupport";
import { BadAnswerError, NetworkError, SignInConfigError } from "./errors";
import type { SyncApi } from "./syncApi";
import { BASE, ID, json, setup, snapshot } from "./testClient";

describe("the REST calls", () => {
  it.each<[string, (api: SyncApi) => Promise<unknown>, string, string, unknown, Response]>([
    [
      "state",
      (api) => api.state(),
      "GET",
      "/api/state",
      undefined,
      json({ members: [], people: [], workspaces: [] }),
    ],
    ["workspace", (api) => api.workspace(ID), "GET", `/api/workspaces/${ID}`, undefined, json(snapshot())],
    [
      "create, without a colour and without the Show all colour on to-dos",
      (api) =>
        api.create({ id: ID, name: "Team", members: ["u-2"], todos: [todo(1, { workspaceColor: "#f00" })] }),
      "POST",
      "/api/workspaces",
      { id: ID, name: "Team", members: ["u-2"], todos: [todo(1)] },
      json(snapshot()),
    ],
    [
      "create with a colour",
      (api) => api.create({ id: ID, name: "Team", color: "#123456", members: [], todos: [] }),
      "POST",
      "/api/workspaces",
      { id: ID, name: "Team", color: "#123456", members: [], todos: [] },
      json(snapshot()),
    ],
    [
      "update with no colour sends null",
      (api) => api.update(ID, "New", null),
      "PUT",
      `/api/workspaces/${ID}`,
      { name: "New", color: null },
      json(snapshot()),
    ],
    [
      "setMembers",
      (api) => api.setMembers(ID, ["u-3"]),
      "PUT",
      `/api/workspaces/${ID}/members`,
      { members: ["u-3"] },
      json(snapshot()),
    ],
    [
      "remove",
      (api) => api.remove(ID),
      "DELETE",
      `/api/workspaces/${ID}`,
      undefined,
      new Response(null, { status: 204 }),
    ],
    [
      "leave",
      (api) => api.leave(ID),
      "POST",
      `/api/workspaces/${ID}/leave`,
      undefined,
      new Response(null, { status: 204 }),
    ],
    [
      "ops",
      (api) => api.ops(ID, [{ type: "delete", id: 4 }]),
      "POST",
      `/api/workspaces/${ID}/ops`,
      { ops: [{ type: "delete", id: 4 }] },
      json(snapshot()),
    ],
    [
      "an id that is not one path segment is encoded as one",
      (api) => api.leave("../state?x=1#y"),
      "POST",
      "/api/workspaces/..%2Fstate%3Fx%3D1%23y/leave",
      undefined,
      new Response(null, { status: 204 }),
    ],
  ])("%s", async (_name, call, method, path, body, response) => {
    const { client, sent } = setup(() => response);
    await call(client.api);
    expect(sent).toHaveLength(1);
    const [request] = sent;
    expect(request?.url).toBe(`${BASE}${path}`);
    expect(request?.method).toBe(method);
    expect(request?.body).toEqual(body);
    expect(request?.headers).toEqual(
      body === undefined
        ? { Authorization: "Bearer tok-1" }
        : { Authorization: "Bearer tok-1", "Content-Type": "application/json" },
    );
  });

  it("answers the snapshot with its to-dos repaired by the store's routine", async () => {
    const { client } = setup(() =>
      json(
        snapshot({
          color: "",
          todos: [
            { id: 1, text: "a", done: "yes", priority: 9, subtodos: [] },
            { id: 1, text: "b", done: false, subtodos: [] },
          ],
        }),
      ),
    );
    const answer = await client.api.workspace(ID);
    expect(answer).toMatchObject({ id: ID, name: "Team", owner: "u-1", members: ["u-1", "u-2"], version: 3 });
    expect(answer).not.toHaveProperty("color");
    expect(answer.todos[0]).toEqual({ id: 1, text: "a", done: false, subtodos: [] });
    expect(answer.todos[1]?.id).not.toBe(1);
  });

  it("keeps a colour that is one and reads a missing to-do list as empty", async () => {
    const { id, name, owner, members, version } = snapshot();
    const { client } = setup(() => json({ id, name, owner, members, version, color: "#abcdef" }));
    await expect(client.api.workspace(ID)).resolves.toEqual({ ...snapshot({ color: "#abcdef" }), todos: [] });
  });

  it.each<[string, unknown, string]>([
    ["a list as the snapshot", [], "The tasklark server sent a workspace that is not an object"],
    ["null as the snapshot", null, "The tasklark server sent a workspace that is not an object"],
    [
      "a snapshot without an id",
      snapshot({ id: undefined }),
      "The tasklark server sent a workspace whose id is not a text",
    ],
    [
      "todos that are not a list",
      snapshot({ todos: {} }),
      "The tasklark server sent a workspace whose todos is not a list",
    ],
    [
      "members that are not ids",
      snapshot({ members: [1] }),
      "The tasklark server sent a workspace whose members are not all user ids",
    ],
    [
      "a version that is a text",
      snapshot({ version: "3" }),
      "The tasklark server sent a workspace whose version is not a number",
    ],
  ])("refuses %s", async (_name, value, message) => {
    const { client } = setup(() => json(value));
    const failure = client.api.workspace(ID);
    await expect(failure).rejects.toBeInstanceOf(BadAnswerError);
    await expect(failure).rejects.toThrow(message);
  });

  it.each<[string, unknown, string]>([
    ["a state that is not an object", "x", "The tasklark server sent its state that is not an object"],
    [
      "people that are not objects",
      { members: [], people: ["u-1"], workspaces: [] },
      "a person that is not an object",
    ],
    [
      "a workspace entry without a version",
      { members: [], people: [], workspaces: [{ id: ID }] },
      "a workspace entry whose version",
    ],
    ["no members list", { people: [], workspaces: [] }, "its state whose members is not a list"],
  ])("refuses %s", async (_name, value, message) => {
    const { client } = setup(() => json(value));
    await expect(client.api.state()).rejects.toThrow(message);
  });
});

describe("host glue", () => {
  const config = { tenantId: "contoso.onmicrosoft.com", clientId: "c-1", scope: "api://x/.default" };

  it("signs in with the server's settings, asked for without a token", async () => {
    const { client, sent, fake } = setup(() => json({ ...config, extra: 1 }), { account: null });
    await expect(client.fetchAccount()).resolves.toBeNull();
    await expect(client.signInWithServerConfig()).resolves.toEqual(fake.auth.signInAccount);
    expect(sent).toEqual([{ url: `${BASE}/api/config`, method: "GET", headers: {}, body: undefined }]);
    expect(fake.commandCalls("auth_sign_in")).toEqual([config]);
    await expect(client.fetchAccount()).resolves.toEqual(fake.auth.signInAccount);
    await client.signOutOfHost();
    await expect(client.fetchAccount()).resolves.toBeNull();
  });

  it.each<[string, () => Response | Promise<Response>, SignInConfigError | typeof NetworkError]>([
    ["a refused settings request", () => new Response("no", { status: 404 }), new SignInConfigError(404, "")],
    [
      "settings that are not JSON",
      () => new Response("{", { status: 200 }),
      new SignInConfigError(null, "they are not JSON"),
    ],
    ["settings that are a list", () => json([config]), new SignInConfigError(null, "they are not an object")],
    [
      "an empty client id",
      () => json({ ...config, clientId: "" }),
      new SignInConfigError(null, "clientId must be a non-empty text"),
    ],
    [
      "a scope that is not a text",
      () => json({ ...config, scope: ["a"] }),
      new SignInConfigError(null, "scope must be a non-empty text"),
    ],
    [
      "a missing tenant id",
      () => json({ clientId: "c", scope: "s" }),
      new SignInConfigError(null, "tenantId must be a non-empty text"),
    ],
    ...["a/b", "..", "a b", "x%2F", "x?y"].map((tenantId): [string, () => Response, SignInConfigError] => [
      `a tenant id ${tenantId}`,
      () => json({ ...config, tenantId }),
      new SignInConfigError(null, 'tenantId must be letters, digits, "-" and "." only'),
    ]),
    ["no answer", () => Promise.reject(new TypeError("Failed to fetch")), NetworkError],
  ])("refuses %s before any host sign-in", async (_name, answer, expected) => {
    const { client, fake } = setup(answer, { account: null });
    const error = await client.signInWithServerConfig().catch((e: unknown) => e);
    if (expected instanceof SignInConfigError) {
      expect(error).toBeInstanceOf(SignInConfigError);
      expect(error).toMatchObject({
        status: expected.status,
        ...(expected.message ? { message: expected.message } : {}),
      });
    } else {
      expect(error).toBeInstanceOf(expected);
    }
    expect(fake.commandCalls("auth_sign_in")).toEqual([]);
  });

  it("passes the host's error texts on as they are", async () => {
    const { client } = setup(() => json(config), {
      signInError: "The sign-in was cancelled",
      signOutError: "EACCES auth.json",
    });
    await expect(client.signInWithServerConfig()).rejects.toBe("The sign-in was cancelled");
    await expect(client.signOutOfHost()).rejects.toBe("EACCES auth.json");
  });
});
