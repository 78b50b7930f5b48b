// The page's sync client in Chromium against the real sync server over HTTPS. Chromium trusts exactly
// the server's test certificate (its SPKI hash); the in-page shell hands out the tokens the test signs.
import { randomUUID } from "node:crypto";
import { createServer } from "node:net";
import { expect, test, type Page } from "@playwright/test";
import type { SyncOutcome } from "./fixtures/sync-client";
import { fixture } from "./fixtures";
import { serverAndBrowser } from "./serverAndBrowser";
import { SIGN_IN, type TokenOptions } from "./syncServer";
import type { SyncApi } from "../../src/sync/syncApi";
import type { Todo } from "../../src/store/types";

const FIXTURE_ORIGIN = new URL(fixture("sync-client")).origin;

const OWNER = { id: "u-owner", name: "Olga Owner" };
const MEMBER = { id: "u-member", name: "Max Member" };
const OUTSIDER = { id: "u-outsider", name: "Otto Outsider" };
const STRANGER = { id: "u-stranger", name: "Stan Stranger" };

const todo = (id: number, text: string, extra: Partial<Todo> = {}): Todo => ({
  id,
  text,
  done: false,
  subtodos: [],
  ...extra,
});

const live = serverAndBrowser(FIXTURE_ORIGIN);

/** The fixture page aimed at `base` (the test server unless given), signed in on the in-page shell. */
async function openClient(base = live.server.url): Promise<Page> {
  const page = await live.browser.newPage();
  await page.addInitScript(() => {
    window.__TASKLARK_FAKE_CONFIG__ = {
      auth: { account: { id: "x", name: "x", username: "x" }, token: null },
    };
  });
  await page.goto(fixture("sync-client", `base=${encodeURIComponent(base)}`));
  await expect(page.locator("#root")).toHaveText("ready");
  return page;
}

async function signInAs(
  page: Page,
  user: { id: string; name: string },
  options?: TokenOptions,
): Promise<void> {
  const token = live.server.signer.token(user.id, user.name, options);
  await page.evaluate((given) => {
    const fake = window.__tasklarkFake;
    if (fake) fake.auth.token = given;
  }, token);
}

const NO_FIXTURE: SyncOutcome = { ok: false, kind: "none", status: null, message: "no fixture", text: "" };

function run<K extends keyof SyncApi>(
  page: Page,
  call: K,
  ...args: Parameters<SyncApi[K]>
): Promise<SyncOutcome> {
  return page.evaluate(
    async ([name, given, none]) => (await window.__syncFixture?.run(name, given)) ?? none,
    [call, args as unknown[], NO_FIXTURE] as const,
  );
}

const statusOf = (outcome: SyncOutcome): number | null => (outcome.ok ? null : outcome.status);

/** The value of a call that must succeed. */
async function value<T = Record<string, unknown>>(outcome: Promise<SyncOutcome>): Promise<T> {
  const answer = await outcome;
  if (!answer.ok) throw new Error(`the call failed: ${JSON.stringify(answer)}\n${live.server.output()}`);
  return answer.value as T;
}

interface Snapshot {
  id: string;
  name: string;
  color?: string;
  owner: string;
  members: string[];
  version: number;
  todos: Todo[];
}

interface State {
  members: { id: string; name: string }[];
  people: { id: string; name: string }[];
  workspaces: { id: string; version: number }[];
}

test("a shared workspace's life: create, ops, state, members, leave, update, remove", async () => {
  const owner = await openClient();
  const member = await openClient();
  await signInAs(member, MEMBER);
  await value(run(member, "state"));
  await signInAs(owner, OWNER);
  const ownerState = await value<State>(run(owner, "state"));
  expect(ownerState.members).toContainEqual(MEMBER);

  const id = randomUUID();
  const start = [
    todo(11, "Plan", { tags: ["work"], subtodos: [todo(12, "Book room", { priority: 2 })] }),
    todo(13, "Call", { recur: "mon" }),
  ];
  const created = await value<Snapshot>(
    run(owner, "create", {
      id,
      name: "Team",
      color: "#3366ff",
      members: [MEMBER.id],
      todos: start.map((item) => ({ ...item, workspaceColor: "#3366ff" })),
    }),
  );
  expect(created).toMatchObject({ id, name: "Team", color: "#3366ff", owner: OWNER.id, todos: start });
  expect([...created.members].sort()).toEqual([MEMBER.id, OWNER.id].sort());

  // An edit made as the engine makes it: the difference of two trees, applied on the server.
  const edited = [
    todo(13, "Call", { recur: "mon" }),
    todo(11, "Plan", {
      done: true,
      subtodos: [todo(14, "Order food"), todo(12, "Book room", { priority: 2 })],
    }),
  ];
  const ops = await owner.evaluate(
    ([before, after]) => window.__syncFixture?.diffTodos(before, after) ?? [],
    [start, edited] as const,
  );
  const afterOps = await value<Snapshot>(run(owner, "ops", id, ops));
  expect(afterOps.todos).toEqual(edited);
  expect(afterOps.version).toBeGreaterThan(created.version);

  await expect(value<Snapshot>(run(member, "workspace", id))).resolves.toMatchObject({
    version: afterOps.version,
    todos: edited,
  });
  expect((await value<State>(run(member, "state"))).workspaces).toContainEqual({
    id,
    version: afterOps.version,
  });

  const alone = await value<Snapshot>(run(owner, "setMembers", id, []));
  expect(alone.members).toEqual([OWNER.id]);
  const shut = await run(member, "workspace", id);
  expect(shut).toMatchObject({ ok: false, kind: "HttpError" });
  expect([403, 404]).toContain(statusOf(shut));
  await value(run(owner, "setMembers", id, [MEMBER.id]));

  await expect(run(member, "leave", id)).resolves.toEqual({ ok: true, value: null });
  expect((await value<State>(run(member, "state"))).workspaces.map((entry) => entry.id)).not.toContain(id);
  expect((await value<Snapshot>(run(owner, "workspace", id))).members).toEqual([OWNER.id]);

  const renamed = await value<Snapshot>(run(owner, "update", id, "Renamed", null));
  expect(renamed).toMatchObject({ name: "Renamed", todos: edited });
  expect(renamed).not.toHaveProperty("color");

  await expect(run(owner, "remove", id)).resolves.toEqual({ ok: true, value: null });
  await expect(run(owner, "workspace", id)).resolves.toMatchObject({
    ok: false,
    status: 404,
    text: "This workspace isn't shared with you anymore.",
  });
});

test("refusals reach the caller as their kinds, with the user's line for each", async () => {
  const owner = await openClient();
  const member = await openClient();
  const outsider = await openClient();
  for (const [page, user] of [
    [member, MEMBER],
    [outsider, OUTSIDER],
  ] as const) {
    await signInAs(page, user);
    await value(run(page, "state"));
  }
  await signInAs(owner, OWNER);
  const id = randomUUID();
  await value(run(owner, "create", { id, name: "Refusals", members: [MEMBER.id], todos: [todo(21, "a")] }));

  const notAllowed =
    "You're not allowed to do that. Only the owner can, and only members of the velmora group can use sharing.";
  await expect(run(member, "update", id, "Mine now", null)).resolves.toMatchObject({
    ok: false,
    kind: "HttpError",
    status: 403,
    text: notAllowed,
  });
  const outside = await run(outsider, "workspace", id);
  expect(outside).toMatchObject({ ok: false, kind: "HttpError" });
  expect([403, 404]).toContain(statusOf(outside));

  const malformed = await run(owner, "ops", id, [
    { type: "put", id: 21, parentId: null, fields: { priority: 7 as never } },
  ]);
  expect(malformed).toMatchObject({ ok: false, kind: "HttpError", status: 400 });
  expect(malformed.ok ? "" : malformed.message).toContain("ops[0].fields.priority must be 1, 2 or 3");
  await expect(value<Snapshot>(run(owner, "workspace", id))).resolves.toMatchObject({
    todos: [todo(21, "a")],
  });

  const stranger = await openClient();
  await signInAs(stranger, STRANGER, { groups: ["another-group"] });
  await expect(run(stranger, "state")).resolves.toMatchObject({ ok: false, status: 403, text: notAllowed });

  await signInAs(stranger, OWNER, { expiresIn: -600 });
  await expect(run(stranger, "state")).resolves.toMatchObject({
    ok: false,
    status: 401,
    text: "The tasklark server couldn't do that (401).",
  });

  await stranger.evaluate(() => {
    const fake = window.__tasklarkFake;
    if (fake) fake.auth.token = null;
  });
  await expect(run(stranger, "state")).resolves.toMatchObject({
    ok: false,
    kind: "SignInRequiredError",
    text: "Your sign-in has expired. Sign in again from the ⋯ menu.",
  });
});

test("sign-in takes its settings from the server; a server that is gone is a network failure", async () => {
  const page = await openClient();
  await expect(page.evaluate(() => window.__syncFixture?.signIn())).resolves.toMatchObject({ ok: true });
  expect(await page.evaluate(() => window.__tasklarkFake?.commandCalls("auth_sign_in"))).toEqual([SIGN_IN]);

  // A port that was free a moment ago: nothing answers there.
  const closedPort = await new Promise<number>((done) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const address = probe.address();
      probe.close(() => done(typeof address === "object" && address ? address.port : 0));
    });
  });
  const gone = await openClient(`https://127.0.0.1:${closedPort}`);
  await signInAs(gone, OWNER);
  await expect(run(gone, "state")).resolves.toMatchObject({
    ok: false,
    kind: "NetworkError",
    text: "Can't reach the tasklark server. Check your connection and try again.",
  });
});
