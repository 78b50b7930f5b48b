// The hostile inputs (hostileInputs.ts) sent at a test server by Bob, Eve and people with no valid
// token. After each input: never a 5xx, never an answer that shows a workspace to someone outside it; now
// and then, and at the end: nobody else's workspace changed, and the server logged no failure.

import { Agent, request } from "node:https";
import { generateKeyPair, SignJWT } from "jose";
import WebSocket from "ws";
import { call } from "./client.ts";
import type { TestServer } from "./server.ts";
import { AUDIENCE, ISSUER } from "./tokens.ts";
import { seeded } from "../../../web/src/sync/engine/testing/seeded.ts";
import { hostileInputs, pick } from "./hostileInputs.ts";
import type { Actor, HostileInput, HubInput, Random, RestInput, World } from "./hostileInputs.ts";

export { hostileInputs, type HostileInput } from "./hostileInputs.ts";

const TEAM_NAME = "Team k7q";
const TEAM_TEXT = "team-todo-k7q";
const OWN_NAME = "Private z3w";
const OWN_TEXT = "own-todo-z3w";

/** Texts an answer to this actor must never hold. */
function secretsFor(world: World, actor: Actor): string[] {
  const own = [world.own, OWN_NAME, OWN_TEXT];
  return actor === "bob" ? own : [...own, world.team, TEAM_NAME, TEAM_TEXT];
}

function describeInput(input: HostileInput): string {
  if (input.kind === "hub") {
    return `hub as ${input.actor}: ${input.records.map((r) => JSON.stringify(r.toString().slice(0, 120))).join(" ")}`;
  }
  const body = input.body === null ? "" : ` ${JSON.stringify(input.body.toString("latin1").slice(0, 300))}`;
  return `${input.method} ${input.path.slice(0, 120)} as ${input.actor}${body}`;
}

/** Ann, Bob and Eve, Ann's two workspaces and Eve's, and tokens nobody should accept. */
export async function makeWorld(server: TestServer): Promise<World> {
  const tokens = {
    ann: await server.signer.token("ann", { name: "Ann" }),
    bob: await server.signer.token("bob", { name: "Bob" }),
    eve: await server.signer.token("eve", { name: "Eve" }),
  };
  const { privateKey } = await generateKeyPair("ES256");
  const now = Math.floor(Date.now() / 1000);
  const stranger = await new SignJWT({ oid: "ann", name: "Ann", groups: ["velmora-group"] })
    .setProtectedHeader({ alg: "ES256", kid: "test-key" })
    .setIssuer(ISSUER)
    .setAudience(AUDIENCE)
    .setIssuedAt(now)
    .setExpirationTime(now + 3600)
    .sign(privateKey);
  const unsigned = `${Buffer.from('{"alg":"none"}').toString("base64url")}.${Buffer.from(JSON.stringify({ oid: "ann", iss: ISSUER, aud: AUDIENCE, exp: now + 3600 })).toString("base64url")}.`;
  // Bob's signature under claims that say Ann.
  const [head, , signature] = tokens.bob.split(".");
  const annClaims = { oid: "ann", iss: ISSUER, aud: AUDIENCE, exp: now + 3600, groups: ["velmora-group"] };
  const tampered = `${head}.${Buffer.from(JSON.stringify(annClaims)).toString("base64url")}.${signature}`;
  const make = async (token: string, name: string, members: string[], text: string) => {
    const id = crypto.randomUUID();
    const made = await call(server.url, "POST", "/workspaces", {
      token,
      body: { id, name, members, todos: [{ id: 1, text, done: false, subtodos: [] }] },
    });
    if (made.status !== 200) throw new Error(`setting up: ${made.status} ${JSON.stringify(made.body)}`);
    return id;
  };
  for (const token of Object.values(tokens)) await call(server.url, "GET", "/state", { token });
  return {
    team: await make(tokens.ann, TEAM_NAME, ["bob"], TEAM_TEXT),
    own: await make(tokens.ann, OWN_NAME, [], OWN_TEXT),
    eves: await make(tokens.eve, "Eve's", [], "eve-todo"),
    tokens,
    forged: [stranger, unsigned, tampered, "", "x", "a.b.c", "Bearer", "x".repeat(8_000)],
  };
}

function tokenOf(world: World, actor: Actor, random: Random): string | undefined {
  if (actor === "bob" || actor === "eve") return world.tokens[actor];
  if (actor === "forged") return pick(random, world.forged);
  if (actor === "garbage") return `${Math.floor(random() * 1e9)}`;
  return undefined;
}

interface Answer {
  readonly status: number;
  readonly text: string;
}

function send(url: URL, agent: Agent, input: RestInput, token: string | undefined): Promise<Answer> {
  const headers: Record<string, string | number> = { ...input.headers };
  if (token !== undefined) headers["authorization"] = `Bearer ${token}`;
  if (input.body !== null) headers["content-length"] = input.body.length;
  return new Promise((resolve, reject) => {
    const sent = request(
      { host: url.hostname, port: url.port, path: input.path, method: input.method, headers, agent },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (chunk: Buffer) => chunks.push(chunk));
        response.on("end", () =>
          resolve({ status: response.statusCode ?? 0, text: Buffer.concat(chunks).toString("utf8") }),
        );
        response.on("error", reject);
      },
    );
    sent.on("error", reject);
    sent.end(input.body ?? undefined);
  });
}

/** Sends the records over a WebSocket of the actor's and collects what comes back until the hub is done. */
async function sendHub(
  url: URL,
  input: HubInput,
  token: string,
): Promise<{ texts: string[]; failed: boolean }> {
  const socket = new WebSocket(`wss://${url.host}/api/changes?access_token=${encodeURIComponent(token)}`);
  const texts: string[] = [];
  const closed = new Promise<void>((done) => socket.once("close", () => done()));
  const opened = await new Promise<boolean>((done) => {
    socket.once("open", () => done(true));
    socket.once("unexpected-response", (_request, response) => {
      texts.push(`HTTP ${response.statusCode}`);
      done(false);
    });
    socket.once("error", () => done(false));
  });
  if (!opened) {
    socket.terminate();
    return { texts, failed: false };
  }
  const end = "hostile-end";
  const finished = new Promise<void>((done) => {
    socket.on("message", (data: Buffer) => {
      const text = data.toString("utf8");
      texts.push(text);
      if (text.includes(`"invocationId":"${end}"`)) done();
    });
    void closed.then(done);
  });
  for (const record of input.records) socket.send(record);
  // A last Presence call: its answer (or the close) says the hub has read everything before it.
  socket.send(JSON.stringify({ type: 1, invocationId: end, target: "Presence", arguments: [] }) + "\u001e");
  await finished;
  socket.terminate();
  await closed;
  return { texts, failed: texts.some((text) => text.includes("The server failed")) };
}

/** A quiet hub connection of the actor's for the whole run: everything the hub tells them. */
function listen(url: URL, token: string): { texts: string[]; socket: WebSocket } {
  const socket = new WebSocket(`wss://${url.host}/api/changes?access_token=${encodeURIComponent(token)}`);
  const texts: string[] = [];
  socket.on("open", () => socket.send(JSON.stringify({ protocol: "json", version: 1 }) + "\u001e"));
  socket.on("message", (data: Buffer) => texts.push(data.toString("utf8")));
  socket.on("error", () => {});
  return { texts, socket };
}

export interface HostileResult {
  readonly tried: number;
  /** How the inputs were answered: HTTP status (or "hub") → count. */
  readonly answers: Readonly<Record<string, number>>;
  /** The first fault: the input that showed it and what was wrong; null when there was none. */
  readonly failure: string | null;
}

/** What must not change: Ann's own workspace entirely, and who owns and may see the team one. */
async function guarded(server: TestServer, world: World): Promise<string> {
  const own = await call(server.url, "GET", `/workspaces/${world.own}`, { token: world.tokens.ann });
  const team = await call(server.url, "GET", `/workspaces/${world.team}`, { token: world.tokens.ann });
  const t = team.body as { name?: string; color?: string; owner?: string; members?: string[] } | undefined;
  return JSON.stringify({
    own: [own.status, own.body],
    team: [team.status, t?.name, t?.color, t?.owner, t?.members?.filter((m) => m !== "bob")],
  });
}

/** The server's default cap of a request body. */
const MAX_BODY_BYTES = 1024 * 1024;

/** Inputs between two looks at Ann's workspaces and at what the listeners heard. */
const CHECK_EVERY = 25;

export async function runHostile(server: TestServer, seed: number, count: number): Promise<HostileResult> {
  const world = await makeWorld(server);
  const url = new URL(server.url);
  const agent = new Agent({ keepAlive: true, maxSockets: 1 });
  const random = seeded(seed ^ 0x5eed);
  const before = await guarded(server, world);
  const inputs = hostileInputs(seed, world);
  const listeners = (["bob", "eve"] as const).map((actor) => ({
    actor,
    ...listen(url, world.tokens[actor]),
  }));
  let logged = server.output().length;
  let tried = 0;
  const answers: Record<string, number> = {};
  const tally = (key: string) => (answers[key] = (answers[key] ?? 0) + 1);
  const fail = (input: HostileInput | null, what: string): HostileResult => ({
    tried,
    answers,
    failure: `seed ${seed}, input ${tried}: ${what}${input === null ? "" : `\n  ${describeInput(input)}`}`,
  });
  try {
    for (const input of inputs) {
      if (tried >= count) break;
      tried += 1;
      if (input.kind === "rest") {
        let answer: Answer;
        try {
          answer = await send(url, agent, input, tokenOf(world, input.actor, random));
        } catch (error) {
          // A body over the cap is refused by its length, unread: the server may close before the
          // client has written it all, and the client then never reads the answer.
          const unread =
            (input.body?.length ?? 0) > MAX_BODY_BYTES && /EPIPE|ECONNRESET|hang up/.test(String(error));
          if (!unread) return fail(input, `no answer: ${(error as Error).message}`);
          tally("closed unread");
          continue;
        }
        tally(String(answer.status));
        if (answer.status >= 500)
          return fail(input, `answered ${answer.status}: ${answer.text.slice(0, 300)}`);
        const secret = secretsFor(world, input.actor).find((text) => answer.text.includes(text));
        if (secret !== undefined) return fail(input, `the answer (${answer.status}) shows ${secret}`);
        // Bob left the team: Ann takes him back, so that his member's calls go on being tried.
        if (
          input.actor === "bob" &&
          answer.status === 204 &&
          input.path === `/api/workspaces/${world.team}/leave`
        ) {
          await call(server.url, "PUT", `/workspaces/${world.team}/members`, {
            token: world.tokens.ann,
            body: { members: ["bob"] },
          });
        }
        const anonymous = input.actor === "none" || input.actor === "forged" || input.actor === "garbage";
        if (anonymous && answer.status < 300 && !input.path.startsWith("/api/config"))
          return fail(input, `accepted without a valid token (${answer.status})`);
      } else {
        const token = input.actor === "forged" ? pick(random, world.forged) : world.tokens[input.actor];
        const { texts, failed } = await sendHub(url, input, token);
        tally(texts[0]?.startsWith("HTTP") ? `hub ${texts[0]}` : "hub");
        if (failed) return fail(input, `the hub failed: ${texts.join(" ").slice(0, 300)}`);
        const secret = secretsFor(world, input.actor).find((text) => texts.some((t) => t.includes(text)));
        if (secret !== undefined) return fail(input, `the hub showed ${secret}`);
      }
      // A log line may come just after its answer: a failure logged here belongs to this input or the last.
      const log = server.output().slice(logged);
      logged += log.length;
      const failure = log.split("\n").find((line) => /"level":(5|6)\d/.test(line));
      if (failure !== undefined)
        return fail(input, `the server logged (this input or the one before): ${failure}`);
      if (tried % CHECK_EVERY === 0 || tried === count) {
        if ((await guarded(server, world)) !== before) {
          const since = tried - ((tried - 1) % CHECK_EVERY);
          return fail(input, `a workspace of Ann's changed (by input ${since} to this one)`);
        }
        for (const listener of listeners) {
          const secret = secretsFor(world, listener.actor).find((text) =>
            listener.texts.some((t) => t.includes(text)),
          );
          if (secret !== undefined) return fail(input, `the hub told ${listener.actor} of ${secret}`);
          listener.texts.length = 0;
          // Its keep-alive, so the hub does not drop a quiet listener in a long run.
          if (listener.socket.readyState === WebSocket.OPEN) listener.socket.send('{"type":6}\u001e');
        }
      }
    }
    const config = await call(server.url, "GET", "/config");
    if (config.status !== 200) return fail(null, `the server stopped serving (${config.status})`);
    return { tried, answers, failure: null };
  } finally {
    agent.destroy();
    for (const listener of listeners) listener.socket.terminate();
  }
}
