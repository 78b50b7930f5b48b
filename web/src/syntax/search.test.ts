import { describe, expect, it } from "vitest";
import type { Todo } from "../store/types";
import { computeSearchResult, isSearchActive, matchesSearch, visibleTodos } from "./search";

type Spec = Omit<Partial<Todo>, "subtodos"> & { id: number; subtodos?: Spec[] };

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

function build({ subtodos = [], ...rest }: Spec): Todo {
  return { text: "", done: false, ...rest, subtodos: subtodos.map(build) };
}

function tree(...specs: Spec[]): readonly Todo[] {
  return deepFreeze(specs.map(build));
}

const milk = build({ id: 1, text: "Buy milk", tags: ["Shop"], priority: 2, recur: "daily" });
const plain = build({ id: 2, text: "Plain text" });
const weekly = build({ id: 3, text: "Report", tags: ["work"], priority: 1, recur: "weekly" });
const marks = build({ id: 4, text: "wow !!!! bang" });

describe("matchesSearch", () => {
  it.each([
    ["", [1, 2, 3, 4]],
    [" \n\t ", [1, 2, 3, 4]],
    ["#", [1, 2, 3, 4]],
    ["#sh", [1]],
    ["#SHOP", [1]],
    ["#hop", []],
    ["hop", [1]],
    ["MILK", [1]],
    ["@", [1, 3]],
    ["@everyday", [1]],
    ["@DAILY", [1]],
    ["@weekly", [3]],
    ["@foo", []],
    ["@constructor", []],
    ["@__proto__", []],
    ["!!", [1]],
    ["!", [3]],
    ["!!!", []],
    ["!!!!", [4]],
    ["milk #shop", [1]],
    ["milk #work", []],
    ["text  plain", [2]],
    ["ork", [3]],
  ])("%j matches %j", (query, ids) => {
    expect([milk, plain, weekly, marks].filter((t) => matchesSearch(t, query)).map((t) => t.id)).toEqual(ids);
  });

  it("ignores sub-to-dos", () => {
    const [parent] = tree({ id: 1, text: "parent", subtodos: [{ id: 2, text: "needle" }] });
    expect(matchesSearch(parent as Todo, "needle")).toBe(false);
  });
});

describe("isSearchActive", () => {
  it.each([
    [true, "a", true],
    [true, "", false],
    [true, " \n\u3000", false],
    [false, "a", false],
  ])("open %s, %j → %s", (open, query, active) => {
    expect(isSearchActive(open, query)).toBe(active);
  });
});

describe("search result and shown tree", () => {
  // 1 ─ 2 ─ 3 (needle) ─ 4, 5
  //   │   └ 6
  //   └ 7
  // 8 (needle)
  // 9
  const todos = tree(
    {
      id: 1,
      text: "grandparent",
      subtodos: [
        {
          id: 2,
          text: "parent",
          subtodos: [
            {
              id: 3,
              text: "needle",
              subtodos: [
                { id: 4, text: "child" },
                { id: 5, text: "other" },
              ],
            },
            { id: 6, text: "sibling" },
          ],
        },
        { id: 7, text: "uncle" },
      ],
    },
    { id: 8, text: "second needle" },
    { id: 9, text: "stranger" },
  );

  it("holds matches, ancestors and descendants", () => {
    const result = computeSearchResult(todos, "needle");
    expect([...result.matches]).toEqual([3, 8]);
    expect(new Set(result.visible)).toEqual(new Set([1, 2, 3, 4, 5, 8]));
    expect([...result.known]).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(result.firstMatch).toBe(3);
  });

  it("has no first match when nothing matches", () => {
    const result = computeSearchResult(todos, "absent");
    expect(result.firstMatch).toBeNull();
    expect(result.visible.size).toBe(0);
    expect(visibleTodos(todos, result)).toEqual([]);
  });

  it("shows the grandchild match with its ancestors and all its sub-to-dos", () => {
    const shown = visibleTodos(todos, computeSearchResult(todos, "needle"));
    const ids = (list: readonly Todo[]): unknown[] =>
      list.map((t) => (t.subtodos.length > 0 ? [t.id, ids(t.subtodos)] : t.id));
    expect(ids(shown)).toEqual([[1, [[2, [[3, [4, 5]]]]]], 8]);
  });

  it("keeps to-dos made after the result was computed", () => {
    const result = computeSearchResult(todos, "needle");
    const [grandparent, second, stranger] = todos as [Todo, Todo, Todo];
    const added = deepFreeze([
      build({ id: 100, text: "new root" }),
      grandparent,
      { ...second, subtodos: [build({ id: 102, text: "new child of a match" })] },
      { ...stranger, subtodos: [build({ id: 101, text: "new child of a hidden one" })] },
    ]);
    const shown = visibleTodos(added, result);
    expect(shown.map((t) => t.id)).toEqual([100, 1, 8]);
    expect(shown[2]?.subtodos.map((t) => t.id)).toEqual([102]);
  });

  it("keeps identity of untouched to-dos and lists", () => {
    const result = computeSearchResult(todos, "needle");
    const shown = visibleTodos(todos, result);
    expect(shown[1]).toBe(todos[1]);
    const needle = shown[0]?.subtodos[0]?.subtodos[0];
    expect(needle).toBe(todos[0]?.subtodos[0]?.subtodos[0]);
    const all = computeSearchResult(todos, "#");
    expect(visibleTodos(todos, all)).toBe(todos);
  });
});
