// Random to-do trees and edits for the property tests of the change operations. Trees are drawn as a
// flat list of nodes (id, parent id, fields) so that edits stay simple and never make a cycle.

import fc from "fast-check";
import { RECUR_VALUES } from "../store/types";
import type { Todo } from "../store/types";
import { deepFreeze } from "../store/testSupport";
import { SYNCED_FIELDS, applyFields, applyOps, indexTodos, mergeOrder, type Op, type PutFields } from "./ops";
import { diffByIndex } from "./opsDiff";

type Fields = Omit<Todo, "id" | "subtodos" | "workspaceColor">;

export interface FlatNode {
  readonly id: number;
  readonly parentId: number | null;
  readonly fields: Fields;
}

/** Ids come from a small pool so that two trees drawn apart still share many to-dos. */
export const ID_POOL = 30;

const tag = fc.constantFrom("home", "work", "Urgent", "x", "späť");

export const fieldsArbitrary: fc.Arbitrary<Fields> = fc.record(
  {
    text: fc.string({ maxLength: 8 }),
    done: fc.boolean(),
    tags: fc.uniqueArray(tag, { minLength: 1, maxLength: 3 }),
    priority: fc.constantFrom(1 as const, 2 as const, 3 as const),
    recur: fc.constantFrom(...RECUR_VALUES),
    doneAt: fc.nat(),
    originalIndex: fc.nat({ max: 20 }),
    assignee: fc.constantFrom("", "u-1", "u-2"),
  },
  { requiredKeys: ["text", "done"] },
);

/** Nodes in an order where every parent comes before its children. */
export const flatArbitrary: fc.Arbitrary<FlatNode[]> = fc
  .uniqueArray(
    fc.record({ id: fc.integer({ min: 1, max: ID_POOL }), parent: fc.nat(), fields: fieldsArbitrary }),
    {
      maxLength: 14,
      selector: (node) => node.id,
    },
  )
  .map((drawn) =>
    drawn.map((node, index) => {
      // Parent: the root, or one of the nodes drawn before this one.
      const pick = node.parent % (index + 1);
      const parentId = pick === index ? null : (drawn[pick]?.id ?? null);
      return { id: node.id, parentId, fields: node.fields };
    }),
  );

export function buildTree(nodes: readonly FlatNode[]): Todo[] {
  type Building = Fields & { id: number; subtodos: Building[] };
  const made = new Map<number, Building>();
  for (const node of nodes) made.set(node.id, { id: node.id, ...node.fields, subtodos: [] });
  const root: Building[] = [];
  for (const node of nodes) {
    const todo = made.get(node.id);
    const parent = node.parentId === null ? undefined : made.get(node.parentId);
    if (todo) (parent ? parent.subtodos : root).push(todo);
  }
  return root;
}

export const treeArbitrary: fc.Arbitrary<Todo[]> = flatArbitrary.map(buildTree);

function descendants(nodes: readonly FlatNode[], id: number): Set<number> {
  const found = new Set([id]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const node of nodes) {
      if (node.parentId !== null && found.has(node.parentId) && !found.has(node.id)) {
        found.add(node.id);
        grew = true;
      }
    }
  }
  return found;
}

/** One user edit of a flat tree: a field change, a new to-do, a delete, a move, or a reorder. */
export interface Edit {
  readonly kind: "fields" | "add" | "delete" | "move" | "reorder";
  readonly pick: number;
  readonly other: number;
  readonly fields: Fields;
}

export const editArbitrary: fc.Arbitrary<Edit> = fc.record({
  kind: fc.constantFrom("fields", "fields", "add", "delete", "move", "reorder"),
  pick: fc.nat(),
  other: fc.nat(),
  fields: fieldsArbitrary,
});

export function applyEdit(nodes: readonly FlatNode[], edit: Edit, freshId: number): FlatNode[] {
  const list = [...nodes];
  const target = list[edit.pick % Math.max(1, list.length)];
  switch (edit.kind) {
    case "add": {
      const parent = list.length === 0 ? null : (list[edit.other % (list.length + 1)]?.id ?? null);
      return [...list, { id: freshId, parentId: parent, fields: edit.fields }];
    }
    case "fields":
      return list.map((node) => (node === target ? { ...node, fields: edit.fields } : node));
    case "delete": {
      if (!target) return list;
      const gone = descendants(list, target.id);
      return list.filter((node) => !gone.has(node.id));
    }
    case "move": {
      if (!target) return list;
      const below = descendants(list, target.id);
      const choices = [null, ...list.filter((node) => !below.has(node.id)).map((node) => node.id)];
      const parentId = choices[edit.other % choices.length] ?? null;
      const rest = list.filter((node) => node !== target);
      rest.splice(edit.other % (rest.length + 1), 0, { ...target, parentId });
      return rest;
    }
    case "reorder": {
      if (!target) return list;
      const rest = list.filter((node) => node !== target);
      rest.splice(edit.other % (rest.length + 1), 0, target);
      return rest;
    }
  }
}

/** A tree and the trees that a run of edits makes of it, oldest first. */
export const editedTreesArbitrary: fc.Arbitrary<Todo[][]> = fc
  .tuple(flatArbitrary, fc.array(editArbitrary, { maxLength: 12 }))
  .map(([start, edits]) => {
    const trees = [buildTree(start)];
    let nodes = start;
    edits.forEach((edit, index) => {
      nodes = applyEdit(nodes, edit, 1000 + index);
      trees.push(buildTree(nodes));
    });
    return trees;
  });

/**
 * The trees as the versions of an undo history hold them: each made from the one before by the diff
 * between them, so that it shares every subtree that stayed; frozen.
 */
export function sharedVersions(trees: readonly (readonly Todo[])[]): (readonly Todo[])[] {
  const versions: (readonly Todo[])[] = [deepFreeze(trees[0] ?? [])];
  for (const next of trees.slice(1)) {
    const last = versions.at(-1) ?? [];
    versions.push(deepFreeze(applyOps(last, diffByIndex(last, next))));
  }
  return versions;
}

/** Two versions of one history; the second, now and then, as parsed JSON (new objects throughout). */
export const versionPairArbitrary: fc.Arbitrary<[readonly Todo[], readonly Todo[]]> = fc
  .tuple(editedTreesArbitrary, fc.nat(), fc.nat(), fc.boolean())
  .map(([trees, i, j, parse]) => {
    const versions = sharedVersions(trees);
    const first = versions[i % versions.length] ?? [];
    const second = versions[j % versions.length] ?? [];
    return [first, parse ? (JSON.parse(JSON.stringify(second)) as Todo[]) : second];
  });

/**
 * Runs a property with a seed (FC_SEED from the environment, else a fresh one) and names that seed in
 * the failure, so a failing run can be repeated with FC_SEED=<seed>.
 */
export function assertProperty(property: fc.IProperty<unknown>, numRuns = 300): void {
  const fromEnv = process.env.FC_SEED ? Number(process.env.FC_SEED) : NaN;
  const seed = Number.isSafeInteger(fromEnv) ? fromEnv : Date.now() ^ Math.floor(Math.random() * 0x7fffffff);
  try {
    fc.assert(property, { seed, numRuns });
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    throw new Error(`property failed with FC_SEED=${seed}\n${message}`, { cause: error });
  }
}

type CopiedTodo = Omit<Todo, "subtodos"> & { subtodos: CopiedTodo[] };

/**
 * What applying operations means, written the plain way: a deep copy of the whole tree, changed in
 * place. The property tests hold `applyOps`, which copies only what changes, to it.
 */
export function applyOpsByCopy(tree: readonly Todo[], ops: readonly Op[]): readonly Todo[] {
  if (ops.length === 0) return tree;
  const copy = (todo: Todo): CopiedTodo => ({
    ...todo,
    ...(todo.tags ? { tags: [...todo.tags] } : {}),
    subtodos: todo.subtodos.map(copy),
  });
  const root = tree.map(copy);
  const index = indexTodos(root) as Map<number, { todo: CopiedTodo; parentId: number | null }>;
  const listOf = (parentId: number | null) => (parentId === null ? root : index.get(parentId)?.todo.subtodos);
  const takeOut = (entry: { todo: CopiedTodo; parentId: number | null }) => {
    const list = listOf(entry.parentId);
    const at = list?.indexOf(entry.todo) ?? -1;
    if (list && at >= 0) list.splice(at, 1);
  };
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
        const todo: CopiedTodo = { id: op.id, text: "", done: false, subtodos: [] };
        target.push(todo);
        index.set(op.id, { todo, parentId: op.parentId });
        applyFields(todo, op.fields);
      }
    } else if (op.type === "delete") {
      const entry = index.get(op.id);
      if (!entry) continue;
      takeOut(entry);
      const forget = (todo: CopiedTodo): void => {
        index.delete(todo.id);
        todo.subtodos.forEach(forget);
      };
      forget(entry.todo);
    } else {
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

const poolId = fc.integer({ min: 1, max: ID_POOL + 3 });
const parentArbitrary = fc.option(poolId, { nil: null });

/** Operations drawn at random, many of them fitting no tree: unknown ids, cycles, missing parents. */
export const opsArbitrary: fc.Arbitrary<Op[]> = fc.array(
  fc.oneof(
    fc.record({
      type: fc.constant("put" as const),
      id: poolId,
      parentId: parentArbitrary,
      fields: fieldsArbitrary.chain((fields) =>
        fc.subarray(Object.keys(fields)).map((keys) => pick(fields, keys)),
      ),
    }),
    fc.record({
      type: fc.constant("put" as const),
      id: poolId,
      parentId: parentArbitrary,
      new: fc.constant(true as const),
      fields: fieldsArbitrary,
    }),
    fc.record({
      type: fc.constant("put" as const),
      id: poolId,
      parentId: parentArbitrary,
      fields: fc
        .subarray([...SYNCED_FIELDS])
        .map((keys) => Object.fromEntries(keys.map((key) => [key, null])) as PutFields),
    }),
    fc.record({ type: fc.constant("delete" as const), id: poolId }),
    fc.record({ type: fc.constant("order" as const), parentId: parentArbitrary, ids: fc.array(poolId) }),
  ),
  { maxLength: 10 },
);

function pick(fields: Fields, keys: readonly string[]): PutFields {
  const out: Record<string, unknown> = {};
  for (const key of keys) out[key] = (fields as unknown as Record<string, unknown>)[key];
  return out as PutFields;
}
