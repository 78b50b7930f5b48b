// Strict checks of what arrives on the sync wire: a batch of operations and the to-do tree of a new
// shared workspace. The sync server runs them before anything reaches its storage, so they refuse rather
// than mend, and say what was wrong and where. Pure; the server bundles this file.

import { field, isCount, isPriority, isRecord, isRecur, isTodoId } from "../store/fieldRules";
import { RECUR_VALUES } from "../store/types";
import type { Todo } from "../store/types";
import { SYNCED_FIELDS } from "./ops";
import type { FieldValue, Op, PutFields, SyncedField } from "./ops";
import { WIRE_CAPS } from "./wireCaps";

export { WIRE_CAPS };
export const MAX_BATCH_OPS = WIRE_CAPS.batchOps;
export const MAX_ORDER_IDS = WIRE_CAPS.orderIds;
export const MAX_TREE_TODOS = WIRE_CAPS.todos;
export const MAX_TREE_DEPTH = WIRE_CAPS.depth;
export const MAX_TEXT_LENGTH = WIRE_CAPS.textLength;
export const MAX_TAGS = WIRE_CAPS.tags;
export const MAX_TAG_LENGTH = WIRE_CAPS.tagLength;
export const MAX_ASSIGNEE_LENGTH = WIRE_CAPS.assigneeLength;

/** A refusal; `tooLarge` when only a size cap was passed (the server answers 413 for those). */
export interface WireRefusal {
  readonly ok: false;
  readonly error: string;
  readonly tooLarge: boolean;
}

export type OpsResult = { readonly ok: true; readonly ops: Op[] } | WireRefusal;
export type TodoTreeResult = { readonly ok: true; readonly todos: Todo[] } | WireRefusal;

class Refusal extends Error {
  constructor(
    message: string,
    readonly tooLarge = false,
  ) {
    super(message);
  }
}

function refuse(message: string): never {
  throw new Refusal(message);
}

function tooLarge(message: string): never {
  throw new Refusal(message, true);
}

function refusalOf(error: unknown): WireRefusal {
  if (error instanceof Refusal) return { ok: false, error: error.message, tooLarge: error.tooLarge };
  throw error;
}

function checkText(value: unknown, path: string, max: number): string {
  if (typeof value !== "string") refuse(`${path} must be a text`);
  if (value.length > max) tooLarge(`${path} is longer than ${max} characters`);
  return value;
}

function checkTags(value: unknown, path: string): string[] {
  if (!Array.isArray(value)) refuse(`${path} must be a list of texts`);
  if (value.length > MAX_TAGS) tooLarge(`${path} has more than ${MAX_TAGS} tags`);
  return value.map((tag, index) => {
    if (tag === "") refuse(`${path}[${index}] must not be empty`);
    return checkText(tag, `${path}[${index}]`, MAX_TAG_LENGTH);
  });
}

const RECUR_WORDS = RECUR_VALUES.join(", ");

/** Checks one field's value (not null) by the store's rules and answers it, lists copied. */
const FIELD_RULES: { readonly [K in SyncedField]: (value: unknown, path: string) => FieldValue } = {
  text: (value, path) => checkText(value, path, MAX_TEXT_LENGTH),
  done: (value, path) => (typeof value === "boolean" ? value : refuse(`${path} must be true or false`)),
  tags: checkTags,
  priority: (value, path) => (isPriority(value) ? value : refuse(`${path} must be 1, 2 or 3`)),
  recur: (value, path) => (isRecur(value) ? value : refuse(`${path} must be one of ${RECUR_WORDS}`)),
  doneAt: (value, path) =>
    isCount(value) ? value : refuse(`${path} must be a whole number of milliseconds, 0 or more`),
  originalIndex: (value, path) =>
    isCount(value) ? value : refuse(`${path} must be a whole number, 0 or more`),
  assignee: (value, path) => checkText(value, path, MAX_ASSIGNEE_LENGTH),
};

const FIELD_NAMES: ReadonlySet<string> = new Set(SYNCED_FIELDS);

function checkFieldValue(name: SyncedField, value: unknown, path: string): FieldValue {
  return value === null ? null : FIELD_RULES[name](value, path);
}

function checkKeys(
  record: Readonly<Record<string, unknown>>,
  allowed: ReadonlySet<string>,
  path: string,
): void {
  for (const key of Object.keys(record)) {
    if (!allowed.has(key)) refuse(`${path} has an unknown property ${JSON.stringify(key)}`);
  }
}

function required(record: Readonly<Record<string, unknown>>, key: string, path: string): unknown {
  const value = field(record, key);
  if (value === undefined) refuse(`${path}.${key} is missing`);
  return value;
}

function checkId(value: unknown, path: string): number {
  return isTodoId(value) ? value : refuse(`${path} must be a positive whole number`);
}

function checkParentId(value: unknown, path: string): number | null {
  return value === null
    ? null
    : isTodoId(value)
      ? value
      : refuse(`${path} must be a positive whole number or null`);
}

function checkFields(value: unknown, path: string): PutFields {
  if (!isRecord(value)) refuse(`${path} must be an object`);
  checkKeys(value, FIELD_NAMES, path);
  const fields: Record<string, FieldValue> = {};
  // Known keys only, in the wire's order of fields.
  for (const name of SYNCED_FIELDS) {
    if (Object.hasOwn(value, name)) fields[name] = checkFieldValue(name, value[name], `${path}.${name}`);
  }
  return fields;
}

const PUT_KEYS: ReadonlySet<string> = new Set(["type", "id", "parentId", "new", "fields"]);
const DELETE_KEYS: ReadonlySet<string> = new Set(["type", "id"]);
const ORDER_KEYS: ReadonlySet<string> = new Set(["type", "parentId", "ids"]);

function checkOp(value: unknown, path: string): Op {
  if (!isRecord(value)) refuse(`${path} must be an object`);
  const type = field(value, "type");
  if (type === "put") {
    checkKeys(value, PUT_KEYS, path);
    const id = checkId(required(value, "id", path), `${path}.id`);
    const parentId = checkParentId(required(value, "parentId", path), `${path}.parentId`);
    const isNew = field(value, "new");
    if (isNew !== undefined && isNew !== true) refuse(`${path}.new must be true when present`);
    const fields = checkFields(required(value, "fields", path), `${path}.fields`);
    return isNew ? { type, id, parentId, new: true, fields } : { type, id, parentId, fields };
  }
  if (type === "delete") {
    checkKeys(value, DELETE_KEYS, path);
    return { type, id: checkId(required(value, "id", path), `${path}.id`) };
  }
  if (type === "order") {
    checkKeys(value, ORDER_KEYS, path);
    const parentId = checkParentId(required(value, "parentId", path), `${path}.parentId`);
    const ids = required(value, "ids", path);
    if (!Array.isArray(ids)) refuse(`${path}.ids must be a list of ids`);
    if (ids.length > MAX_ORDER_IDS) tooLarge(`${path}.ids has more than ${MAX_ORDER_IDS} ids`);
    return { type, parentId, ids: ids.map((id, index) => checkId(id, `${path}.ids[${index}]`)) };
  }
  return refuse(`${path}.type must be "put", "delete" or "order"`);
}

/** A batch of change operations, rebuilt from known properties only; refused whole at its first fault. */
export function parseOps(value: unknown): OpsResult {
  try {
    if (!Array.isArray(value)) refuse("ops must be a list");
    if (value.length > MAX_BATCH_OPS) tooLarge(`ops has more than ${MAX_BATCH_OPS} operations`);
    return { ok: true, ops: value.map((op, index) => checkOp(op, `ops[${index}]`)) };
  } catch (error) {
    return refusalOf(error);
  }
}

const TODO_KEYS: ReadonlySet<string> = new Set([
  "id",
  "text",
  "done",
  "subtodos",
  "workspaceColor",
  ...SYNCED_FIELDS,
]);
const OPTIONAL_FIELDS = SYNCED_FIELDS.filter((name) => name !== "text" && name !== "done");

/**
 * The root to-dos of a new shared workspace, rebuilt from known properties only. Ids are unique in the
 * whole tree; an optional field given as null is left out; `workspaceColor` is dropped.
 */
export function parseTodoTree(value: unknown): TodoTreeResult {
  const seen = new Set<number>();
  const checkList = (list: unknown, path: string, depth: number): Todo[] => {
    if (!Array.isArray(list)) refuse(`${path} must be a list`);
    return list.map((item, index) => checkTodo(item, `${path}[${index}]`, depth));
  };
  const checkTodo = (item: unknown, path: string, depth: number): Todo => {
    if (depth > MAX_TREE_DEPTH) tooLarge(`${path} is nested deeper than ${MAX_TREE_DEPTH} levels`);
    if (!isRecord(item)) refuse(`${path} must be an object`);
    checkKeys(item, TODO_KEYS, path);
    const id = checkId(required(item, "id", path), `${path}.id`);
    if (seen.has(id)) refuse(`${path}.id ${id} is used twice in the tree`);
    seen.add(id);
    if (seen.size > MAX_TREE_TODOS) tooLarge(`todos has more than ${MAX_TREE_TODOS} to-dos`);
    const todo: Record<string, unknown> = {
      id,
      text: FIELD_RULES.text(required(item, "text", path), `${path}.text`),
      done: FIELD_RULES.done(required(item, "done", path), `${path}.done`),
      subtodos: checkList(required(item, "subtodos", path), `${path}.subtodos`, depth + 1),
    };
    for (const name of OPTIONAL_FIELDS) {
      const given = checkFieldValue(name, field(item, name) ?? null, `${path}.${name}`);
      if (given !== null) todo[name] = given;
    }
    return todo as unknown as Todo;
  };
  try {
    return { ok: true, todos: checkList(value, "todos", 1) };
  } catch (error) {
    return refusalOf(error);
  }
}
