// Change operations: how a shared workspace's to-do tree travels between the page and the sync server.
// Pure functions over plain data; the sync server bundles this very file, so it imports only types and
// pure files.

import type { Priority, RecurValue, Todo } from "../store/types";
import { TreeBudget } from "./opsBudget";
import type { CapRefusal, TreeCaps } from "./opsBudget";
import { mergeOrder } from "./opsLists";

export { compactOps, mergeOrder, stripWorkspaceColor } from "./opsLists";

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

/** The ids a batch names: the to-dos it changes and the owners of the lists it changes. */
export function namedIds(ops: readonly Op[]): Set<number> {
  const ids = new Set<number>();
  for (const op of ops) {
    if (op.type !== "order") ids.add(op.id);
    if (op.type !== "delete" && op.parentId !== null) ids.add(op.parentId);
  }
  return ids;
}

/** A named to-do found in a list's subtree: the to-dos from the list's element down to it. */
export type Hit = readonly Todo[];
const NO_HITS: readonly Hit[] = [];

/** The hits below one root to-do of a tree, and its place. */
export interface RootHits {
  readonly at: number;
  readonly hits: readonly Hit[];
}

/**
 * Finds the named to-dos of trees that share subtrees, in pre-order: a list met before (in this tree or
 * an earlier one) is not searched again, nor one `mayHold` (when given) says holds none of them.
 */
export function hitFinder(
  named: ReadonlySet<number>,
  mayHold?: (list: readonly Todo[]) => boolean,
): (tree: readonly Todo[]) => readonly RootHits[] {
  const seen = new WeakMap<object, readonly Hit[]>();
  // The hits of one to-do's subtree, itself first.
  const ofTodo = (todo: Todo): readonly Hit[] => {
    const list = todo.subtodos;
    const skip = list.length === 0 || (mayHold !== undefined && !mayHold(list));
    const below = skip ? NO_HITS : ofList(list);
    const self = named.has(todo.id);
    if (!self && below.length === 0) return NO_HITS;
    const hits: Hit[] = self ? [[todo]] : [];
    for (const hit of below) hits.push([todo, ...hit]);
    return hits;
  };
  const gather = (per: readonly (readonly Hit[])[]): readonly Hit[] => {
    let hits: Hit[] | undefined;
    for (const found of per) if (found.length > 0) (hits ??= []).push(...found);
    return hits ?? NO_HITS;
  };
  const ofList = (list: readonly Todo[]): readonly Hit[] => {
    const known = seen.get(list);
    if (known !== undefined) return known;
    const found = gather(list.map(ofTodo));
    seen.set(list, found);
    return found;
  };
  // The versions of a history hold most of their root to-dos at the same places as the version before:
  // those are compared by identity, not looked up, and only the roots that hold hits are noted.
  let lastRoot: readonly Todo[] = [];
  let lastHits: readonly RootHits[] = [];
  return (tree) => {
    const [before, hitsBefore] = [lastRoot, lastHits];
    const found: RootHits[] = [];
    let next = 0;
    // The place of the next root of the tree before that held hits.
    let nextAt = hitsBefore[0]?.at ?? Infinity;
    for (let at = 0; at < tree.length; at += 1) {
      const todo = tree[at] as Todo;
      if (before[at] !== todo) {
        const hits = ofTodo(todo);
        if (hits.length > 0) found.push({ at, hits });
      } else if (at === nextAt) found.push(hitsBefore[next] as RootHits);
      if (at === nextAt) nextAt = hitsBefore[(next += 1)]?.at ?? Infinity;
    }
    [lastRoot, lastHits] = [tree, found];
    return found;
  };
}

interface Slot {
  /** The to-do as it stands in the result: the input's own object until something changes it. */
  todo: Todo;
  parentId: number | null;
  owned: boolean;
}

/**
 * What applying one batch to many versions (versionRebase.ts) is told: each to-do the batch made, and
 * the result, which it may give earlier versions' equal copies.
 */
export interface MadeCopies {
  copied(todo: Todo, original: Todo | undefined): void;
  settle(tree: readonly Todo[], root: readonly Todo[], tops: readonly Todo[]): readonly Todo[];
}

/**
 * Applies `ops` to `tree`, given the hits of the named to-dos in it; `made` sees what it makes. With a
 * `budget`, it stops at the first operation that takes the tree past a cap (noted in the budget) and
 * answers the tree unchanged.
 */
export function applyShared(
  tree: readonly Todo[],
  ops: readonly Op[],
  hits: readonly Hit[],
  made?: MadeCopies,
  budget?: TreeBudget,
): readonly Todo[] {
  // Only the named to-dos and their ancestors are indexed; the first of a repeated id wins.
  const index = new Map<number, Slot>();
  for (const hit of hits) {
    hit.forEach((todo, depth) => {
      if (!index.has(todo.id))
        index.set(todo.id, { todo, parentId: hit[depth - 1]?.id ?? null, owned: false });
    });
  }
  let root = tree;
  let rootOwned = false;
  const listOf = (parentId: number | null): readonly Todo[] | undefined =>
    parentId === null ? root : index.get(parentId)?.todo.subtodos;
  // The list of `parentId` as this result's own array, copying the path above it once.
  const ownList = (parentId: number | null): Todo[] => {
    if (parentId === null) {
      if (!rootOwned) [root, rootOwned] = [[...root], true];
      return root as Todo[];
    }
    const slot = index.get(parentId) as Slot;
    own(slot);
    return slot.todo.subtodos as Todo[];
  };
  const own = (slot: Slot): void => {
    if (slot.owned) return;
    const copy = { ...slot.todo, subtodos: [...slot.todo.subtodos] };
    made?.copied(copy, slot.todo);
    budget?.copied(copy, slot.todo);
    const list = ownList(slot.parentId);
    const at = list.indexOf(slot.todo);
    if (at >= 0) list[at] = copy;
    slot.todo = copy;
    slot.owned = true;
  };
  // The subtrees of `parentId` and every list above it changed shape.
  const reshaped = (parentId: number | null): void => {
    if (budget?.measuring !== true) return;
    for (let at = parentId; at !== null; at = index.get(at)?.parentId ?? null) {
      const slot = index.get(at);
      if (slot !== undefined) budget.reshaped(slot.todo);
    }
  };
  /** Takes the to-do out of its list; answers whether the list is empty after. */
  const takeOut = (slot: Slot): boolean => {
    const list = ownList(slot.parentId);
    const at = list.indexOf(slot.todo);
    if (at >= 0) list.splice(at, 1);
    reshaped(slot.parentId);
    return at >= 0 && list.length === 0;
  };
  /** Adds the to-do at the end of a list; answers whether the list was empty before. */
  const putInto = (parentId: number | null, todo: Todo): boolean => {
    const list = ownList(parentId);
    list.push(todo);
    reshaped(parentId);
    return list.length === 1;
  };
  // Whether putting `id` under `parentId` would make it its own ancestor.
  const wouldCycle = (id: number, parentId: number | null): boolean => {
    for (let at = parentId; at !== null; at = index.get(at)?.parentId ?? null) if (at === id) return true;
    return false;
  };
  // The level a child of `parentId` is at (the root list is 1).
  const levelBelow = (parentId: number | null): number => {
    let level = 1;
    for (let at = parentId; at !== null; at = index.get(at)?.parentId ?? null) level += 1;
    return level;
  };
  // Forgets the indexed to-dos of a deleted subtree: it alone is walked, not the whole index.
  const forget = (todo: Todo): number => {
    let count = 0;
    const stack: Todo[] = [todo];
    for (let next = stack.pop(); next !== undefined; next = stack.pop()) {
      count += 1;
      if (index.get(next.id)?.todo === next) index.delete(next.id);
      for (const child of next.subtodos) stack.push(child);
    }
    return count;
  };

  for (const [at, op] of ops.entries()) {
    // The level of the deepest to-do this op placed, for the depth cap.
    let level = 0;
    if (op.type === "put") {
      const slot = index.get(op.id);
      const hasTarget = op.parentId === null || index.has(op.parentId);
      if (slot) {
        if (slot.parentId !== op.parentId && hasTarget && !wouldCycle(op.id, op.parentId)) {
          const emptied = takeOut(slot);
          const intoEmpty = putInto(op.parentId, slot.todo);
          slot.parentId = op.parentId;
          if (budget !== undefined) {
            budget.moved(emptied, intoEmpty);
            level = levelBelow(op.parentId) + budget.height(slot.todo) - 1;
          }
        }
        if (Object.keys(op.fields).length > 0) {
          own(slot);
          const before = budget === undefined ? undefined : fieldsOf(slot.todo, op.fields);
          applyFields(slot.todo, op.fields);
          if (before !== undefined)
            for (const [name, value] of before) budget?.changed(name, value, slot.todo[name]);
        }
      } else if (op.new === true && hasTarget) {
        const todo: Todo = { id: op.id, text: "", done: false, subtodos: [] };
        made?.copied(todo, undefined);
        applyFields(todo, op.fields);
        const intoEmpty = putInto(op.parentId, todo);
        index.set(op.id, { todo, parentId: op.parentId, owned: true });
        if (budget !== undefined) {
          budget.made(todo, intoEmpty);
          level = levelBelow(op.parentId);
        }
      }
    } else if (op.type === "delete") {
      const slot = index.get(op.id);
      if (!slot) continue;
      const emptied = takeOut(slot);
      const count = forget(slot.todo);
      budget?.removed(slot.todo, count, emptied);
    } else {
      const list = listOf(op.parentId);
      if (!list) continue;
      const current = list.map((todo) => todo.id);
      const merged = mergeOrder(current, op.ids);
      if (merged.every((id, at) => id === current[at])) continue;
      const byId = new Map(list.map((todo) => [todo.id, todo]));
      const owned = ownList(op.parentId);
      owned.splice(0, owned.length, ...merged.flatMap((id) => byId.get(id) ?? []));
    }
    if (budget?.check(at, level) === true) return tree;
  }
  if (made === undefined) return root;
  if (!rootOwned) return made.settle(tree, root, []);
  const tops: Todo[] = [];
  for (const slot of index.values()) if (slot.owned && slot.parentId === null) tops.push(slot.todo);
  return made.settle(tree, root, tops);
}

/** The values a put's fields replace, for the budget. */
function fieldsOf(todo: Todo, fields: PutFields): [SyncedField, unknown][] {
  return SYNCED_FIELDS.filter((name) => Object.hasOwn(fields, name)).map((name) => [name, todo[name]]);
}

/**
 * Applies operations in order. An operation, or the part of one, that does not fit the tree is skipped.
 * The result copies only the paths to what changed and shares every other subtree with the input; when
 * nothing changed (no operations, or none that fit) the very same tree comes back.
 */
export function applyOps(tree: readonly Todo[], ops: readonly Op[]): readonly Todo[] {
  if (ops.length === 0) return tree;
  const found = hitFinder(namedIds(ops))(tree);
  return applyShared(
    tree,
    ops,
    found.flatMap((root) => root.hits),
  );
}

/**
 * `applyOps` held to caps: the result, or the first operation that takes the tree past one. `start` is
 * the input tree's to-do count and JSON length.
 */
export function applyOpsWithin(
  tree: readonly Todo[],
  ops: readonly Op[],
  caps: TreeCaps,
  start: { readonly todos: number; readonly chars: number },
): { readonly todos: readonly Todo[] } | { readonly refused: CapRefusal } {
  if (ops.length === 0) return { todos: tree };
  const budget = new TreeBudget(caps, start);
  const found = hitFinder(namedIds(ops))(tree);
  const todos = applyShared(
    tree,
    ops,
    found.flatMap((root) => root.hits),
    undefined,
    budget,
  );
  return budget.refused === null ? { todos } : { refused: budget.refused };
}
