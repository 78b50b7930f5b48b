import { describe, expect, it, vi } from "vitest";
import type { MenuItem } from "../../shell";
import type { Todo } from "../../store/types";
import type { Sharing } from "../../sync/presence";
import { assigneeState, assigneeToggle } from "./assignee";
import { buildTodoMenu, tagsWithout } from "./todoMenu";
import type { TodoMenuActions } from "./todoMenu";

const todo = (extra: Partial<Todo> = {}): Todo => ({ id: 1, text: "t", done: false, subtodos: [], ...extra });

// One line per entry: "Text", "Text (off)" when disabled, "[x] Text" / "[ ] Text" for check items.
function outline(items: readonly MenuItem[]): unknown[] {
  return items.map((item) => {
    switch (item.kind) {
      case "separator":
        return "---";
      case "submenu":
        return { [item.text]: outline(item.items) };
      case "check":
        return `${item.checked ? "[x]" : "[ ]"} ${item.text}`;
      case "item":
        return item.enabled === false ? `${item.text} (off)` : item.text;
    }
  });
}

const noActions: TodoMenuActions = {
  toggleDone: () => {},
  toggleAssign: () => {},
  setPriority: () => {},
  setRecur: () => {},
  removeTag: () => {},
  delete: () => {},
  deleteAllCompleted: () => {},
  deleteCompletedSubtodos: () => {},
};
const local = { canAssign: false, mine: false };

const repeatOff = [
  "[ ] Daily",
  "[ ] Weekdays",
  "[ ] Weekly",
  "[ ] Monthly",
  "[ ] Mondays",
  "[ ] Tuesdays",
  "[ ] Wednesdays",
  "[ ] Thursdays",
  "[ ] Fridays",
  "[ ] Saturdays",
  "[ ] Sundays",
  "---",
  "Don't repeat (off)",
];
const priorityOff = ["[ ] High  !!!", "[ ] Medium  !!", "[ ] Low  !"];
const tail = ["---", "Delete", "Delete all completed"];

describe("buildTodoMenu", () => {
  it.each<[string, Todo, { canAssign: boolean; mine: boolean }, unknown[]]>([
    [
      "a plain to-do",
      todo(),
      local,
      ["Mark as done", { Priority: priorityOff }, { Repeat: repeatOff }, ...tail],
    ],
    [
      "a done to-do with tags, priority and a rule",
      todo({ done: true, tags: ["home", "Work"], priority: 2, recur: "weekdays" }),
      local,
      [
        "Mark as undone",
        { Priority: ["[ ] High  !!!", "[x] Medium  !!", "[ ] Low  !"] },
        {
          Repeat: repeatOff.map((line) =>
            line === "[ ] Weekdays" ? "[x] Weekdays" : line === "Don't repeat (off)" ? "Don't repeat" : line,
          ),
        },
        "---",
        "Remove #home",
        "Remove #Work",
        ...tail,
      ],
    ],
    [
      "sub-to-dos none of them done",
      todo({ subtodos: [todo({ id: 2, subtodos: [todo({ id: 3 })] })] }),
      local,
      [
        "Mark as done",
        { Priority: priorityOff },
        { Repeat: repeatOff },
        ...tail,
        "Delete completed subtodos (off)",
      ],
    ],
    [
      "a done grandchild enables deleting completed sub-to-dos",
      todo({ subtodos: [todo({ id: 2, subtodos: [todo({ id: 3, done: true })] })] }),
      local,
      [
        "Mark as done",
        { Priority: priorityOff },
        { Repeat: repeatOff },
        ...tail,
        "Delete completed subtodos",
      ],
    ],
    [
      "shared and free",
      todo(),
      { canAssign: true, mine: false },
      ["Mark as done", "Assign to me", { Priority: priorityOff }, { Repeat: repeatOff }, ...tail],
    ],
    [
      "shared and mine",
      todo({ assignee: "me" }),
      { canAssign: true, mine: true },
      ["Mark as done", "Unassign me", { Priority: priorityOff }, { Repeat: repeatOff }, ...tail],
    ],
  ])("%s", (_name, item, state, expected) => {
    expect(outline(buildTodoMenu(item, state, noActions))).toEqual(expected);
  });

  it("a check item already set clears its field, any other sets it", () => {
    const setPriority = vi.fn();
    const setRecur = vi.fn();
    const removeTag = vi.fn();
    const menu = buildTodoMenu(todo({ priority: 2, recur: "daily", tags: ["a"] }), local, {
      ...noActions,
      setPriority,
      setRecur,
      removeTag,
    });
    const find = (items: readonly MenuItem[], path: string[]): MenuItem | undefined => {
      const [head, ...rest] = path;
      const hit = items.find((item) => item.kind !== "separator" && item.text === head);
      return hit?.kind === "submenu" && rest.length > 0 ? find(hit.items, rest) : hit;
    };
    const run = (...path: string[]) => {
      const item = find(menu, path);
      if (item?.kind === "item" || item?.kind === "check") item.action();
    };
    run("Priority", "Medium  !!");
    run("Priority", "High  !!!");
    run("Repeat", "Daily");
    run("Repeat", "Mondays");
    run("Repeat", "Don't repeat");
    run("Remove #a");
    expect(setPriority.mock.calls).toEqual([[null], [3]]);
    expect(setRecur.mock.calls).toEqual([[null], ["mon"], [null]]);
    expect(removeTag.mock.calls).toEqual([["a"]]);
  });

  it("removing a tag matches exactly and drops the property when none are left", () => {
    expect(tagsWithout(["Shop", "shop"], "shop")).toEqual(["Shop"]);
    expect(tagsWithout(["a"], "a")).toBeNull();
  });
});

describe("assigneeState", () => {
  const sharing = (me: string | null, ids: number[] = [1]): Sharing => ({
    me,
    names: new Map([
      ["me", "Mia Example"],
      ["bo", "Bo"],
    ]),
    shared: new Set(ids),
  });

  it.each<[string, Partial<Todo>, Sharing, Partial<ReturnType<typeof assigneeState>>]>([
    [
      "not shared: nothing, even with a stored assignee",
      { assignee: "bo" },
      sharing("me", []),
      { shared: false, assignee: null, canAssign: false, showButton: false },
    ],
    ["shared and free", {}, sharing("me"), { canAssign: true, mine: false, showButton: true }],
    [
      "shared, free and done: no button, still assignable",
      { done: true },
      sharing("me"),
      { canAssign: true, showButton: false },
    ],
    [
      "mine",
      { assignee: "me" },
      sharing("me"),
      { mine: true, canAssign: true, name: "you", showButton: true },
    ],
    [
      "someone else's: shown, not changeable",
      { assignee: "bo" },
      sharing("me"),
      { mine: false, canAssign: false, name: "Bo", showButton: true },
    ],
    [
      "an unknown member is someone",
      { assignee: "zed" },
      sharing("me"),
      { name: "someone", directoryName: undefined },
    ],
    ["signed out: nobody can assign", {}, sharing(null), { canAssign: false, showButton: false }],
    [
      "signed out, assigned: shown",
      { assignee: "bo" },
      sharing(null),
      { canAssign: false, showButton: true },
    ],
  ])("%s", (_name, extra, ctx, expected) => {
    expect(assigneeState(todo(extra), ctx)).toMatchObject(expected);
  });

  it("the toggle takes a free to-do and gives back my own", () => {
    const ctx = sharing("me");
    expect(assigneeToggle(assigneeState(todo(), ctx), "me")).toEqual({ assignee: "me" });
    expect(assigneeToggle(assigneeState(todo({ assignee: "me" }), ctx), "me")).toEqual({ assignee: null });
  });
});
