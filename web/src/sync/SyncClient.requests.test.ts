import { afterEach, describe, expect, it, vi } from "vitest";
import { todo } from "../store/testSupport";
import { BadAnswerError, HttpError, NetworkError, SignInRequiredError } from "./errors";
import { NO_PROGRESS_MS, SyncClient, UPLOAD_BYTES_PER_SECOND, type Fetch } from "./SyncClient";
import { BASE, ID, json, setup, snapshot } from "./testClient";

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
