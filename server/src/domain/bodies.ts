// Field-by-field checks of the REST bodies: known fields only, the right types, sizes capped (413). The
// to-do trees and operations are checked by the page's own wire rules.

import { LIMITS } from "./limits.ts";
import { isCssColor, parseOps, parseTodoTree } from "./ops.ts";
import type { Op, Todo } from "./ops.ts";
import { ok, refuse } from "./outcome.ts";
import type { Outcome } from "./outcome.ts";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export function isWorkspaceId(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

type Body = Readonly<Record<string, unknown>>;

function isBody(value: unknown): value is Body {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function fields(value: unknown, allowed: readonly string[], required: readonly string[]): Outcome<Body> {
  if (!isBody(value)) return refuse(400, "The body must be a JSON object.");
  for (const key of Object.keys(value)) {
    if (!allowed.includes(key)) return refuse(400, `Unknown field "${key}".`);
  }
  for (const key of required) {
    if (!Object.hasOwn(value, key)) return refuse(400, `The field "${key}" is missing.`);
  }
  return ok(value);
}

function name(value: unknown): Outcome<string> {
  if (typeof value !== "string" || value.trim() === "")
    return refuse(400, `"name" must be a non-empty text.`);
  if (value.length > LIMITS.nameChars)
    return refuse(413, `"name" may be at most ${LIMITS.nameChars} characters.`);
  return ok(value);
}

function color(value: unknown): Outcome<string | null> {
  if (value === undefined || value === null) return ok(null);
  if (typeof value !== "string") return refuse(400, `"color" must be a colour text or null.`);
  if (value.length > LIMITS.colorChars)
    return refuse(413, `"color" may be at most ${LIMITS.colorChars} characters.`);
  if (!isCssColor(value)) return refuse(400, `"color" is not a colour.`);
  return ok(value);
}

function userIds(value: unknown, field: string): Outcome<string[]> {
  if (!Array.isArray(value)) return refuse(400, `"${field}" must be a list of user ids.`);
  if (value.length > LIMITS.members)
    return refuse(413, `A workspace may have at most ${LIMITS.members} members.`);
  const ids: string[] = [];
  for (const id of value) {
    if (typeof id !== "string" || id === "")
      return refuse(400, `"${field}" must hold non-empty user id texts.`);
    if (id.length > LIMITS.userIdChars)
      return refuse(413, `A user id may be at most ${LIMITS.userIdChars} characters.`);
    if (!ids.includes(id)) ids.push(id);
  }
  return ok(ids);
}

function todos(value: unknown): Outcome<Todo[]> {
  const parsed = parseTodoTree(value);
  if (!parsed.ok) return refuse(parsed.tooLarge ? 413 : 400, parsed.error);
  return ok(parsed.todos);
}

export interface CreateBody {
  readonly id: string;
  readonly name: string;
  readonly color: string | null;
  readonly members: string[];
  readonly todos: Todo[];
}

export function checkCreate(value: unknown): Outcome<CreateBody> {
  const body = fields(value, ["id", "name", "color", "members", "todos"], ["id", "name", "members", "todos"]);
  if (!body.ok) return body;
  const { id } = body.value;
  if (!isWorkspaceId(id)) return refuse(400, `"id" must be a lower-case UUID.`);
  const checkedName = name(body.value["name"]);
  if (!checkedName.ok) return checkedName;
  const checkedColor = color(body.value["color"]);
  if (!checkedColor.ok) return checkedColor;
  const members = userIds(body.value["members"], "members");
  if (!members.ok) return members;
  const tree = todos(body.value["todos"]);
  if (!tree.ok) return tree;
  return ok({
    id,
    name: checkedName.value,
    color: checkedColor.value,
    members: members.value,
    todos: tree.value,
  });
}

export function checkUpdate(value: unknown): Outcome<{ name: string; color: string | null }> {
  const body = fields(value, ["name", "color"], ["name"]);
  if (!body.ok) return body;
  const checkedName = name(body.value["name"]);
  if (!checkedName.ok) return checkedName;
  const checkedColor = color(body.value["color"]);
  if (!checkedColor.ok) return checkedColor;
  return ok({ name: checkedName.value, color: checkedColor.value });
}

export function checkMembers(value: unknown): Outcome<string[]> {
  const body = fields(value, ["members"], ["members"]);
  if (!body.ok) return body;
  return userIds(body.value["members"], "members");
}

export function checkOps(value: unknown): Outcome<Op[]> {
  const body = fields(value, ["ops"], ["ops"]);
  if (!body.ok) return body;
  const parsed = parseOps(body.value["ops"]);
  if (!parsed.ok) return refuse(parsed.tooLarge ? 413 : 400, parsed.error);
  return ok(parsed.ops);
}
