// Change operations: how a shared workspace's to-do tree travels between the page and the sync server.
// Pure functions over plain data; the sync server bundles this very file, so it imports only types.

import type { Priority, RecurValue, Todo } from "../store/types";

/** The to-do properties that operations carry, in the order they are compared and applied. */
export const SYNCED_FIELDS = [
  "text",
  "done",
  "tags",
  "priority",
  "recur",
  "doneAt",
  "originalIndex",
  "assignee",
] as const;

export type SyncedField = (typeof SYNCED_FIELDS)[number];

/** A field's value on the wire; null means the field is absent. */
export interface FieldValues {
  readonly text: string | null;
  readonly done: boolean | null;
  readonly tags: readonly string[] | null;
  readonly priority: Priority | null;
  readonly recur: RecurValue | null;
  readonly doneAt: number | null;
  readonly originalIndex: number | null;
  readonly assignee: string | null;
}

export type FieldValue = FieldValues[SyncedField];

/** The fields a put sets; a key that is not present leaves its field untouched. */
export type PutFields = Partial<FieldValues>;

export interface PutOp {
  readonly type: "put";
  readonly id: number;
  readonly parentId: number | null;
  /** Present only on a creating put. */
  readonly new?: true;
  readonly fields: PutFields;
}

export interface DeleteOp {
  readonly type: "delete";
  readonly id: number;
}

export interface OrderOp {
  readonly type: "order";
  readonly parentId: number | null;
  readonly ids: readonly number[];
}

export type Op = PutOp | DeleteOp | OrderOp;

export interface IndexEntry<T extends Todo = Todo> {
  readonly todo: T;
  readonly parentId: number | null;
}

type MutableTodo = Omit<Todo, "subtodos"> & { subtodos: MutableTodo[] };

interface MutableEntry {
  readonly todo: MutableTodo;
  parentId: number | null;
}

/** The value sent and compared for a field: null for absent, null or an empty list. */
export function fieldValue(todo: Todo, name: SyncedField): FieldValue {
  const value = todo[name];
  if (value === undefined || value === null) return null;
  if (Array.isArray(value) && value.length === 0) return null;
  return value;
}

/** Lists compare element by element (strictly); anything else strictly. */
export function sameValue(a: FieldValue, b: FieldValue): boolean {
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((item, index) => item === b[index]);
  }
  return a === b;
}

/** Id → the to-do and its parent's id (null at the root), in pre-order. The first of a repeated id wins. */
export function indexTodos<T extends Todo>(tree: readonly T[]): Map<number, IndexEntry<T>> {
  const index = new Map<number, IndexEntry<T>>();
  const walk = (list: readonly T[], parentId: number | null): void => {
    for (const todo of list) {
      if (!index.has(todo.id)) index.set(todo.id, { todo, parentId });
      walk(todo.subtodos as readonly T[], todo.id);
    }
  };
  walk(tree, null);
  return index;
}

export function sameIdOrder(a: readonly Todo[], b: readonly Todo[]): boolean {
  return a.length === b.length && a.every((todo, index) => todo.id === b[index]?.id);
}

/** The operations that turn the old tree into the new one: puts, then deletes, then orders. */
export function diffTodos(oldTree: readonly Todo[], newTree: readonly Todo[]): Op[] {
  const oldIndex = indexTodos(oldTree);
  const newIndex = indexTodos(newTree);
  const puts: PutOp[] = [];
  const orders: OrderOp[] = [];
  if (!sameIdOrder(oldTree, newTree)) {
    orders.push({ type: "order", parentId: null, ids: newTree.map((todo) => todo.id) });
  }

  const walk = (list: readonly Todo[], parentId: number | null): void => {
    for (const todo of list) {
      const old = oldIndex.get(todo.id);
      const fields: Record<string, FieldValue> = {};
      for (const name of SYNCED_FIELDS) {
        const value = fieldValue(todo, name);
        if (old ? !sameValue(value, fieldValue(old.todo, name)) : value !== null) fields[name] = value;
      }
      if (!old) {
        puts.push({ type: "put", id: todo.id, parentId, new: true, fields });
      } else if (old.parentId !== parentId || Object.keys(fields).length > 0) {
        puts.push({ type: "put", id: todo.id, parentId, fields });
      }
      if (!sameIdOrder(old?.todo.subtodos ?? [], todo.subtodos)) {
        orders.push({ type: "order", parentId: todo.id, ids: todo.subtodos.map((child) => child.id) });
      }
      walk(todo.subtodos, todo.id);
    }
  };
  walk(newTree, null);

  const deletes: DeleteOp[] = [];
  for (const id of oldIndex.keys()) if (!newIndex.has(id)) deletes.push({ type: "delete", id });
  return [...puts, ...deletes, ...orders];
}

function copyTodo(todo: Todo): MutableTodo {
  const copy: MutableTodo = { ...todo, subtodos: todo.subtodos.map(copyTodo) };
  return todo.tags ? { ...copy, tags: [...todo.tags] } : copy;
}

/** Sets the listed fields on a to-do that `applyOps` owns: null clears a field, `text` to "", `done` to false. */
export function applyFields(todo: Todo, fields: PutFields): void {
  const target = todo as unknown as Record<string, unknown>;
  for (const name of SYNCED_FIELDS) {
    if (!Object.hasOwn(fields, name)) continue;
    const value = fields[name];
    if (name === "text") target.text = value ?? "";
    else if (name === "done") target.done = value ?? false;
    else if (value === null || value === undefined) Reflect.deleteProperty(target, name);
    else target[name] = Array.isArray(value) ? [...value] : value;
  }
}

/**
 * Applies operations in order to a copy of the tree. An operation, or the part of one, that does not fit
 * the tree is skipped. With no operations the very same tree comes back.
 */
export function applyOps(tree: readonly Todo[], ops: readonly Op[]): readonly Todo[] {
  if (ops.length === 0) return tree;
  const root = tree.map(copyTodo);
  const index = indexTodos(root) as Map<number, MutableEntry>;
  const listOf = (parentId: number | null): MutableTodo[] | undefined =>
    parentId === null ? root : index.get(parentId)?.todo.subtodos;
  const takeOut = (entry: MutableEntry): void => {
    const list = listOf(entry.parentId);
    const at = list?.indexOf(entry.todo) ?? -1;
    if (list && at >= 0) list.splice(at, 1);
  };
  // Whether putting `id` under `parentId` would make it its own ancestor.
  const wouldCycle = (id: number, parentId: number | null): boolean => {
    for (let at = parentId; at !== null; at = index.get(at)?.parentId ?? null) if (at === id) return true;
    return false;
  };

  for (const op of ops) {
    if (op.type === "put") {
      const entry = index.get(op.id);
      const target = listOf(op.parentId);
      if (entry) {
        if (entry.parentId !== op.parentId && target && !wouldCycle(op.id, op.parentId)) {
          takeOut(entry);
          target.push(entry.todo);
          entry.parentId = op.parentId;
        }
        applyFields(entry.todo, op.fields);
      } else if (op.new === true && target) {
        const todo: MutableTodo = { id: op.id, text: "", done: false, subtodos: [] };
        target.push(todo);
        index.set(op.id, { todo, parentId: op.parentId });
        applyFields(todo, op.fields);
      }
    } else if (op.type === "delete") {
      const entry = index.get(op.id);
      if (!entry) continue;
      takeOut(entry);
      const forget = (todo: MutableTodo): void => {
        index.delete(todo.id);
        todo.subtodos.forEach(forget);
      };
      forget(entry.todo);
    } else if (op.type === "order") {
      const list = listOf(op.parentId);
      if (!list) continue;
      const byId = new Map(list.map((todo) => [todo.id, todo]));
      const ordered = mergeOrder(
        list.map((todo) => todo.id),
        op.ids,
      ).flatMap((id) => byId.get(id) ?? []);
      list.splice(0, list.length, ...ordered);
    }
  }
  return root;
}

/**
 * A child list's order after an order operation: the named ids that the list holds, in the operation's
 * order; every other id of the list right after the id it followed before (at the front when it was first).
 */
export function mergeOrder(current: readonly number[], ids: readonly number[]): number[] {
  const present = new Set(current);
  const placed = new Set<number>();
  // A singly linked list, so that each insertion after a known id costs nothing.
  const next = new Map<number, number | null>();
  let head: number | null = null;
  let tail: number | null = null;
  for (const id of ids) {
    if (!present.has(id) || placed.has(id)) continue;
    placed.add(id);
    next.set(id, null);
    if (tail === null) head = id;
    else next.set(tail, id);
    tail = id;
  }
  let previous: number | null = null;
  for (const id of current) {
    if (!placed.has(id)) {
      placed.add(id);
      if (previous === null) {
        next.set(id, head);
        head = id;
      } else {
        next.set(id, next.get(previous) ?? null);
        next.set(previous, id);
      }
    }
    previous = id;
  }
  const result: number[] = [];
  for (let at = head; at !== null; at = next.get(at) ?? null) result.push(at);
  return result;
}

/** Shortens a queue by merging neighbours: puts of one id under one parent, orders of one parent. */
export function compactOps(ops: readonly Op[]): Op[] {
  const out: Op[] = [];
  for (const op of ops) {
    const last = out[out.length - 1];
    if (last?.type === "put" && op.type === "put" && last.id === op.id && last.parentId === op.parentId) {
      out[out.length - 1] = {
        type: "put",
        id: last.id,
        parentId: last.parentId,
        ...(last.new === true || op.new === true ? { new: true as const } : {}),
        fields: { ...last.fields, ...op.fields },
      };
    } else if (last?.type === "order" && op.type === "order" && last.parentId === op.parentId) {
      out[out.length - 1] = op;
    } else {
      out.push(op);
    }
  }
  return out;
}

/** A copy of the tree without the Show all view's `workspaceColor` on any to-do. */
export function stripWorkspaceColor(tree: readonly Todo[]): Todo[] {
  return tree.map((todo) => {
    const { workspaceColor: _colour, ...rest } = todo;
    return { ...rest, subtodos: stripWorkspaceColor(todo.subtodos) };
  });
}
