import { afterEach, describe, expect, it, vi } from "vitest";
import { createFakeShell, type FakeAuth } from "../shell/fake";
import { todo } from "../store/testSupport";
import { BadAnswerError, HttpError, NetworkError, SignInConfigError, SignInRequiredError } from "./errors";
import { NO_PROGRESS_MS, SyncClient, UPLOAD_BYTES_PER_SECOND, type Fetch } from "./SyncClient";
import type { SyncApi } from "./syncApi";

const BASE = "https://sync.test:9443";
const ID = "0b7d4c1e-6f0a-4c3e-9a57-2f1d8e6b9c10";
const ACCOUNT = { id: "u-1", name: "Una", username: "una@example.com" };

const snapshot = (extra: object = {}) => ({
  id: ID,
  name: "Team",
  owner: "u-1",
  members: ["u-1", "u-2"],
  version: 3,
  todos: [todo(1)],
  ...extra,
});

interface Sent {
  readonly url: string;
  readonly method: string | undefined;
  readonly headers: Record<string, string>;
  readonly body: unknown;
}

/** A client over the fake shell's host commands and a fetch that answers with `answer`. */
function setup(answer: (url: string) => Response | Promise<Response>, auth: Partial<FakeAuth> = {}) {
  const { transport, fake } = createFakeShell({
    label: "main",
    auth: { account: ACCOUNT, token: "tok-1", ...auth },
  });
  const sent: Sent[] = [];
  const fetch: Fetch = async (url, init) => {
    sent.push({
      url,
      method: init.method,
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === "string" ? JSON.parse(init.body) : init.body,
    });
    return answer(url);
  };
  const client = new SyncClient({
    base: `${BASE}/`,
    fetch,
    invoke: (name, args = {}) => transport.call("command", { name, args }),
  });
  return { client, sent, fake };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });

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

describe("apiRequest's answers and failures", () => {
  afterEach(() => void vi.useRealTimers());

  it("resolves a 204 with no value and a 200 with its JSON", async () => {
    await expect(
      setup(() => new Response(null, { status: 204 })).client.apiRequest("GET", "/x"),
    ).resolves.toBe(undefined);
    await expect(setup(() => json({ a: [1] })).client.apiRequest("GET", "/x")).resolves.toEqual({ a: [1] });
  });

  it.each<[string, () => Response | Promise<Response>, (error: unknown) => void]>([
    [
      "a refusal carries its status and body",
      () => new Response("ops[0].id must be a positive whole number", { status: 400 }),
      (error) => {
        expect(error).toBeInstanceOf(HttpError);
        expect(error).toMatchObject({ status: 400, message: "ops[0].id must be a positive whole number" });
      },
    ],
    [
      "a 200 that is not JSON",
      () => new Response("<html>", { status: 200 }),
      (error) => expect(error).toBeInstanceOf(BadAnswerError),
    ],
    [
      "an empty 200",
      () => new Response("", { status: 200 }),
      (error) => expect(error).toBeInstanceOf(BadAnswerError),
    ],
    [
      "no answer at all",
      () => Promise.reject(new TypeError("Failed to fetch")),
      (error) => {
        expect(error).toBeInstanceOf(NetworkError);
        expect((error as Error).message).toBe("Failed to fetch");
      },
    ],
    [
      "an answer whose body is cut off",
      () => new Response(new ReadableStream({ pull: (c) => c.error(new Error("reset")) }), { status: 200 }),
      (error) => expect(error).toBeInstanceOf(NetworkError),
    ],
    [
      "a refusal whose body is cut off keeps its status",
      () => new Response(new ReadableStream({ pull: (c) => c.error(new Error("reset")) }), { status: 503 }),
      (error) => expect(error).toMatchObject({ status: 503, message: "" }),
    ],
  ])("%s", async (_name, answer, check) => {
    const error = await setup(answer)
      .client.apiRequest("GET", "/x")
      .catch((e: unknown) => e);
    check(error);
  });

  it("gives up on a server that never answers after the time limit, as a network failure", async () => {
    vi.useFakeTimers();
    // The stub never settles by itself: only the client's abort can end the request.
    const hung = new SyncClient({
      base: BASE,
      invoke: async () => "tok-1",
      fetch: (_url, init) =>
        new Promise<Response>((_resolve, reject) =>
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        ),
    });
    const failure = hung.apiRequest("GET", "/state").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(NO_PROGRESS_MS - 1);
    let settled = false;
    void failure.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await failure;
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as Error).message).toBe("no answer within 30 s");
  });

  describe("time limits follow progress, not the whole answer", () => {
    /** An answer whose text comes in `parts` pieces, one every `everyMs`; then it stops, or ends. */
    const trickle = (text: string, parts: number, everyMs: number, stopAfter = parts) => {
      const size = Math.ceil(text.length / parts);
      let sent = 0;
      return (_url: string, init: RequestInit) =>
        Promise.resolve(
          new Response(
            new ReadableStream<Uint8Array>({
              pull: (controller) =>
                new Promise<void>((done, fail) => {
                  init.signal?.addEventListener("abort", () =>
                    fail(new DOMException("aborted", "AbortError")),
                  );
                  if (sent >= stopAfter) return;
                  setTimeout(() => {
                    controller.enqueue(new TextEncoder().encode(text.slice(sent * size, (sent + 1) * size)));
                    sent += 1;
                    if (sent * size >= text.length) controller.close();
                    done();
                  }, everyMs);
                }),
            }),
            { status: 200 },
          ),
        );
    };
    const client = (fetch: Fetch) => new SyncClient({ base: BASE, invoke: async () => "tok-1", fetch });
    const big = JSON.stringify(snapshot({ todos: [todo(1, { text: "x".repeat(5000) })] }));

    it("an answer that keeps coming for longer than the limit arrives whole", async () => {
      vi.useFakeTimers();
      const answer = client(trickle(big, 10, NO_PROGRESS_MS / 3)).api.workspace(ID);
      await vi.advanceTimersByTimeAsync(NO_PROGRESS_MS * 4);
      expect((await answer).todos[0]?.text).toHaveLength(5000);
    });

    it("an answer that stops for the limit is a network failure", async () => {
      vi.useFakeTimers();
      const failure = client(trickle(big, 10, 1000, 3))
        .api.workspace(ID)
        .catch((e: unknown) => e);
      let settled = false;
      void failure.then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(3000 + NO_PROGRESS_MS - 1);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      const error = await failure;
      expect(error).toBeInstanceOf(NetworkError);
      expect((error as Error).message).toBe("the answer stalled for 30 s");
    });

    it("a body going up gets its time before the answer starts", async () => {
      vi.useFakeTimers();
      const ops = [{ type: "put" as const, id: 1, parentId: null, fields: { text: "y".repeat(200_000) } }];
      const upload = (200_000 / UPLOAD_BYTES_PER_SECOND) * 1000;
      const late = (_url: string, init: RequestInit) =>
        new Promise<Response>((done, fail) => {
          init.signal?.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")));
          setTimeout(
            () => done(new Response(JSON.stringify(snapshot()), { status: 200 })),
            NO_PROGRESS_MS + upload - 1000,
          );
        });
      const answer = client(late).api.ops(ID, ops);
      await vi.advanceTimersByTimeAsync(NO_PROGRESS_MS + upload);
      expect((await answer).version).toBe(3);
    });
  });

  it("asks for a token for every request and makes none without one", async () => {
    const { client, sent, fake } = setup(() => json({}));
    await client.apiRequest("GET", "/a");
    await client.apiRequest("GET", "/b");
    expect(fake.commandCalls("auth_token")).toHaveLength(2);
    fake.auth.token = null;
    await expect(client.apiRequest("GET", "/c")).rejects.toBeInstanceOf(SignInRequiredError);
    fake.failCommand("auth_token", "The identity platform refused the refresh");
    await expect(client.apiRequest("GET", "/d")).rejects.toThrow(
      new Error("The identity platform refused the refresh"),
    );
    expect(sent.map((request) => request.url)).toEqual([`${BASE}/api/a`, `${BASE}/api/b`]);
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
