// A seeded stream of hostile input for every REST call and the hub: wrong types, huge arrays, deep
// nesting, unknown fields, invalid UTF-8, ids out of range, other people's workspace ids, a member on
// owner-only calls, forged and missing tokens. The same seed makes the same inputs, so a failing one can
// be replayed.

import { seeded } from "../../../web/src/sync/engine/testing/seeded.ts";

export type Random = () => number;
export const pick = <T>(random: Random, items: readonly T[]): T =>
  items[Math.floor(random() * items.length)] as T;
const chance = (random: Random, p: number): boolean => random() < p;

/** Who sends: Bob is a member of Ann's team workspace, Eve a member of nothing of Ann's. */
export type Actor = "bob" | "eve" | "none" | "forged" | "garbage";
const ACTORS: readonly Actor[] = ["bob", "bob", "eve", "eve", "eve", "none", "forged", "garbage"];

/** Ann's two workspaces: the team one (shared with Bob) and her own (shared with nobody). */
export interface World {
  readonly team: string;
  readonly own: string;
  /** Eve's workspace. */
  readonly eves: string;
  readonly tokens: Readonly<Record<"ann" | "bob" | "eve", string>>;
  readonly forged: readonly string[];
}

const FIELDS = ["text", "done", "tags", "priority", "recur", "doneAt", "originalIndex", "assignee"];
const TODO_KEYS = ["id", "text", "done", "subtodos", "workspaceColor", ...FIELDS];
const BODY_KEYS = ["id", "name", "color", "members", "todos", "ops", "owner", "version", "__proto__"];

function junkString(random: Random): string {
  return pick(random, [
    "",
    "x",
    " ",
    "\u0000",
    "\ud800",
    "\udfff\ud800",
    "💥".repeat(50),
    "__proto__",
    "constructor",
    "x".repeat(20_001),
    "é".repeat(300),
    "<script>alert(1)</script>",
    "../../etc/passwd",
    "ann",
    "bob",
    "eve",
    "#ff0000",
    "url(javascript:x)",
    "rgb(1,2,3)",
  ]);
}

function junkNumber(random: Random): number {
  return pick(random, [0, -1, 1, 1.5, 2 ** 53, 2 ** 53 - 1, -(2 ** 53), 1e308, -0, 4, 7, 42, 0.1]);
}

/** Any JSON value, small or large. */
function junk(random: Random, depth = 0): unknown {
  const roll = random();
  if (roll < 0.15) return null;
  if (roll < 0.25) return chance(random, 0.5);
  if (roll < 0.4) return junkNumber(random);
  if (roll < 0.6) return junkString(random);
  if (depth > 3 || roll < 0.7) {
    return pick(random, [[], {}, Array.from({ length: 20_000 }, () => 0), nestedArray(2_000)]);
  }
  if (roll < 0.85) return Array.from({ length: 1 + Math.floor(random() * 4) }, () => junk(random, depth + 1));
  const value: Record<string, unknown> = {};
  for (let n = Math.floor(random() * 4); n > 0; n -= 1) {
    value[pick(random, [...TODO_KEYS, ...BODY_KEYS, junkString(random)])] = junk(random, depth + 1);
  }
  return value;
}

function nestedArray(depth: number): unknown {
  let value: unknown = [];
  for (let n = 0; n < depth; n += 1) value = [value];
  return value;
}

function todoId(random: Random): unknown {
  return chance(random, 0.7)
    ? 1 + Math.floor(random() * 30)
    : chance(random, 0.5)
      ? junkNumber(random)
      : junk(random);
}

/** A to-do tree, mostly well formed, with faults. */
function tree(random: Random, depth = 0): unknown {
  if (chance(random, 0.1)) return junk(random);
  if (chance(random, 0.05)) return deepTodos(pick(random, [40, 70, 300]));
  return Array.from({ length: Math.floor(random() * 3) }, () => {
    const todo: Record<string, unknown> = {
      id: todoId(random),
      text: chance(random, 0.8) ? `t${Math.floor(random() * 100)}` : junk(random),
      done: chance(random, 0.9) ? false : junk(random),
      subtodos: depth < 3 && chance(random, 0.3) ? tree(random, depth + 1) : [],
    };
    if (chance(random, 0.2)) todo[pick(random, TODO_KEYS)] = junk(random);
    if (chance(random, 0.1)) todo[junkString(random)] = 1;
    return todo;
  });
}

function deepTodos(depth: number): unknown {
  let list: unknown[] = [];
  for (let n = depth; n > 0; n -= 1) list = [{ id: n, text: "d", done: false, subtodos: list }];
  return list;
}

function op(random: Random): unknown {
  const type = pick(random, ["put", "put", "delete", "order", "move", junk(random)]);
  const value: Record<string, unknown> = { type };
  if (type === "put") {
    value["id"] = todoId(random);
    value["parentId"] = chance(random, 0.6) ? null : todoId(random);
    if (chance(random, 0.5)) value["new"] = chance(random, 0.8) ? true : junk(random);
    const fields: Record<string, unknown> = {};
    for (let n = Math.floor(random() * 3); n > 0; n -= 1) {
      const name = pick(random, [...FIELDS, junkString(random)]);
      fields[name] = chance(random, 0.5) && name === "text" ? `f${Math.floor(random() * 100)}` : junk(random);
    }
    value["fields"] = chance(random, 0.9) ? fields : junk(random);
  } else if (type === "delete") {
    value["id"] = todoId(random);
  } else {
    value["parentId"] = chance(random, 0.6) ? null : todoId(random);
    value["ids"] = chance(random, 0.8)
      ? Array.from({ length: Math.floor(random() * 5) }, () => todoId(random))
      : junk(random);
  }
  if (chance(random, 0.1)) value[pick(random, ["sneaky", "__proto__", "fields", "id"])] = junk(random);
  return value;
}

/** A workspace id in a path or a body: someone else's, a new one, or no UUID at all. */
function workspaceId(random: Random, world: World): string {
  return pick(random, [
    world.team,
    world.team,
    world.own,
    world.own,
    world.eves,
    crypto.randomUUID(),
    world.team.toUpperCase(),
    `${world.own}x`,
    "not-a-uuid",
    "%ff%fe",
    "..%2F..%2Fstate",
    "%00",
    "x".repeat(5_000),
    "00000000-0000-0000-0000-000000000000",
  ]);
}

function memberList(random: Random): unknown {
  if (chance(random, 0.15)) return junk(random);
  if (chance(random, 0.05)) return Array.from({ length: 501 }, (_, n) => `u${n}`);
  return Array.from({ length: Math.floor(random() * 4) }, () =>
    chance(random, 0.8) ? pick(random, ["ann", "bob", "eve", "zed"]) : junk(random),
  );
}

interface Body {
  readonly value: unknown;
}

/** A body for the call, mostly of the right shape with a fault or two. */
function body(random: Random, world: World, call: string): Body {
  const fields: Record<string, unknown> = {};
  if (call === "create") {
    fields["id"] = chance(random, 0.6) ? crypto.randomUUID() : workspaceId(random, world);
    fields["name"] = chance(random, 0.8) ? "W" : junk(random);
    if (chance(random, 0.5)) fields["color"] = chance(random, 0.5) ? "#123456" : junk(random);
    fields["members"] = memberList(random);
    fields["todos"] = tree(random);
  } else if (call === "update") {
    fields["name"] = chance(random, 0.8) ? "Renamed" : junk(random);
    if (chance(random, 0.5)) fields["color"] = chance(random, 0.5) ? null : junk(random);
  } else if (call === "members") {
    fields["members"] = memberList(random);
  } else if (call === "ops" && chance(random, 0.04)) {
    // Each to-do under the one before: a tree thousands of levels deep.
    fields["ops"] = Array.from({ length: pick(random, [100, 3_000, 9_000]) }, (_, n) => ({
      type: "put",
      id: n + 100,
      parentId: n === 0 ? null : n + 99,
      new: true,
      fields: {},
    }));
  } else if (call === "ops") {
    fields["ops"] = chance(random, 0.9)
      ? Array.from({ length: Math.floor(random() * 4) }, () => op(random))
      : chance(random, 0.5)
        ? Array.from({ length: 10_001 }, () => ({ type: "delete", id: 1 }))
        : junk(random);
  }
  if (chance(random, 0.1)) fields[pick(random, BODY_KEYS)] = junk(random);
  // A required field left out.
  const left = chance(random, 0.1) ? pick(random, Object.keys(fields)) : undefined;
  const value = Object.fromEntries(Object.entries(fields).filter(([key]) => key !== left));
  return { value: chance(random, 0.05) ? junk(random) : value };
}

const ENCODER = new TextEncoder();

/** The bytes of a body: its JSON, or JSON broken in one of the ways a hostile client breaks it. */
function bytes(random: Random, value: unknown): Buffer {
  const json = JSON.stringify(value) ?? "null";
  const roll = random();
  if (roll < 0.75) return Buffer.from(json);
  if (roll < 0.8) return Buffer.from(json.slice(0, Math.floor(random() * json.length)));
  if (roll < 0.85) {
    // Invalid UTF-8 inside a text, and as the whole body.
    const at = json.indexOf('"', 1) + 1 || 1;
    return Buffer.concat([
      Buffer.from(json.slice(0, at)),
      Buffer.from([0xff, 0xfe, 0xc3]),
      Buffer.from(json.slice(at)),
    ]);
  }
  if (roll < 0.88) return Buffer.from("[".repeat(200_000) + "]".repeat(200_000));
  if (roll < 0.9) return Buffer.from('{"ops":' + "[".repeat(100_000) + "]".repeat(100_000) + "}");
  if (roll < 0.91) return Buffer.from(`{"ops":[{"type":"put","id":1e400,"parentId":null,"fields":{}}]}`);
  if (roll < 0.92) {
    // A tree far deeper than the cap, as text (too deep for JSON.stringify to write).
    const deep = '{"id":1,"text":"d","done":false,"subtodos":['.repeat(20_000) + "]}".repeat(20_000);
    return Buffer.from(`{"id":"${crypto.randomUUID()}","name":"W","members":[],"todos":[${deep}]}`);
  }
  if (roll < 0.94) return Buffer.from(`{"name":"W","name":"W","__proto__":{"admin":true}}`);
  if (roll < 0.96) return Buffer.from("\ufeff" + json);
  if (roll < 0.98) return Buffer.from(ENCODER.encode(`{"members":["${"a".repeat(1_100_000)}"]}`));
  return Buffer.alloc(0);
}

export interface RestInput {
  readonly kind: "rest";
  readonly actor: Actor;
  readonly method: string;
  readonly path: string;
  readonly headers: Record<string, string>;
  readonly body: Buffer | null;
}

export interface HubInput {
  readonly kind: "hub";
  readonly actor: "bob" | "eve" | "forged";
  readonly records: readonly (string | Buffer)[];
}

export type HostileInput = RestInput | HubInput;

const CALLS = [
  ["state", "GET", () => "/state"],
  ["config", "GET", () => "/config"],
  ["create", "POST", () => "/workspaces"],
  ["read", "GET", (id: string) => `/workspaces/${id}`],
  ["update", "PUT", (id: string) => `/workspaces/${id}`],
  ["delete", "DELETE", (id: string) => `/workspaces/${id}`],
  ["members", "PUT", (id: string) => `/workspaces/${id}/members`],
  ["leave", "POST", (id: string) => `/workspaces/${id}/leave`],
  ["ops", "POST", (id: string) => `/workspaces/${id}/ops`],
  ["ops", "POST", (id: string) => `/workspaces/${id}/ops`],
  ["negotiate", "POST", () => "/changes/negotiate?negotiateVersion=1"],
] as const;

function restInput(random: Random, world: World): RestInput {
  const [name, declared, path] = pick(random, CALLS);
  const method = chance(random, 0.03) ? pick(random, ["PATCH", "OPTIONS", "HEAD"]) : declared;
  const actor = pick(random, ACTORS);
  const headers: Record<string, string> = {};
  const hasBody = method === "POST" || method === "PUT" || chance(random, 0.05);
  if (hasBody) {
    headers["content-type"] = chance(random, 0.93)
      ? "application/json"
      : pick(random, [
          "text/plain",
          "application/json; charset=latin1",
          "application/x-www-form-urlencoded",
          "",
        ]);
  }
  if (chance(random, 0.03))
    headers["origin"] = pick(random, ["https://evil.test", "tasklark://localhost", "null"]);
  return {
    kind: "rest",
    actor,
    method,
    // Bob on the team workspace often: a member's token on the owner's calls.
    path: "/api" + path(actor === "bob" && chance(random, 0.5) ? world.team : workspaceId(random, world)),
    headers,
    body: hasBody ? bytes(random, body(random, world, name).value) : null,
  };
}

/** Records for the hub: a handshake (mostly right), then invocations with faults, then its own end. */
function hubInput(random: Random, world: World): HubInput {
  const records: (string | Buffer)[] = [];
  const frame = (value: unknown) => (JSON.stringify(value) ?? "null") + "\u001e";
  records.push(
    chance(random, 0.9)
      ? frame({ protocol: "json", version: 1 })
      : pick(random, [
          frame({ protocol: "messagepack", version: 1 }),
          frame({ protocol: junk(random), version: junk(random) }),
          "{\u001e",
          frame(junk(random)),
        ]),
  );
  for (let n = 1 + Math.floor(random() * 4); n > 0; n -= 1) {
    const roll = random();
    if (roll < 0.45) {
      const args = chance(random, 0.8)
        ? [
            chance(random, 0.8) ? workspaceId(random, world) : junk(random),
            chance(random, 0.7) ? todoId(random) : null,
          ]
        : (junk(random) as unknown[]);
      records.push(
        frame({
          type: 1,
          invocationId: chance(random, 0.7) ? String(n) : junk(random),
          target: "Here",
          arguments: args,
        }),
      );
    } else if (roll < 0.6) {
      records.push(
        frame({
          type: 1,
          invocationId: String(n),
          target: pick(random, ["Presence", "presence", "changed", "Here", junkString(random)]),
          arguments: chance(random, 0.5) ? [] : [junk(random)],
        }),
      );
    } else if (roll < 0.72) {
      records.push(
        frame({
          type: pick(random, [junk(random), 2, 3, 4, 5, 6, 7, 8, 9, 99, -1]),
          invocationId: String(n),
          target: "Here",
          arguments: [],
        }),
      );
    } else if (roll < 0.75) {
      // Deep nesting where the hub reads a value it may name in its answer (written as text: too deep
      // for JSON.stringify).
      const deep = "[".repeat(20_000) + "]".repeat(20_000);
      records.push(
        pick(random, [
          `{"type":${deep},"target":"Here","arguments":[]}\u001e`,
          `{"type":1,"invocationId":"1","target":${deep},"arguments":[]}\u001e`,
          `{"type":1,"invocationId":"1","target":"Here","arguments":[${deep},null]}\u001e`,
          `{"protocol":${deep},"version":1}\u001e`,
        ]),
      );
    } else if (roll < 0.82) {
      records.push(
        Buffer.concat([
          Buffer.from('{"type":1,"target":"Here","arguments":["'),
          Buffer.from([0xff, 0xc0, 0x80]),
          Buffer.from('",null]}\u001e'),
        ]),
      );
    } else if (roll < 0.88) {
      records.push("[".repeat(30_000) + "]".repeat(30_000) + "\u001e");
    } else if (roll < 0.93) {
      records.push("x".repeat(70_000));
    } else {
      records.push(frame(junk(random)));
    }
  }
  return { kind: "hub", actor: pick(random, ["bob", "eve", "eve", "forged"]), records };
}

export function* hostileInputs(seed: number, world: World): Generator<HostileInput> {
  const random = seeded(seed);
  for (;;) yield chance(random, 0.8) ? restInput(random, world) : hubInput(random, world);
}
