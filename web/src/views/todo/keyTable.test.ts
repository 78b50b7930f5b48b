import { describe, expect, it } from "vitest";
import { decideTodoKey } from "./keyTable";
import type { TodoKeyInput } from "./keyTable";

const base: TodoKeyInput = {
  key: "Enter",
  ctrlKey: false,
  shiftKey: false,
  isComposing: false,
  isShowingAllTodos: false,
  id: 7,
  parentId: null,
  storedText: "buy milk",
  hasSubtodos: false,
  hasTags: false,
  collapsed: false,
};

describe("decideTodoKey", () => {
  it.each<[string, Partial<TodoKeyInput>, ReturnType<typeof decideTodoKey>]>([
    ["Enter adds a sibling", {}, [{ kind: "addAfter", id: 7 }]],
    ["Enter in Show all keeps its default", { isShowingAllTodos: true }, null],
    ["Enter while composing does nothing", { isComposing: true }, null],
    ["Shift+Enter at root acts as Enter", { shiftKey: true }, [{ kind: "addAfter", id: 7 }]],
    [
      "Shift+Enter in a sub-to-do adds after the parent",
      { shiftKey: true, parentId: 3 },
      [{ kind: "addAfter", id: 3 }],
    ],
    [
      "Ctrl+Shift+Enter adds at root",
      { ctrlKey: true, shiftKey: true, parentId: 3 },
      [{ kind: "addRootAfter", id: 7 }],
    ],
    [
      "Ctrl+Shift+Enter in Show all is still tried",
      { ctrlKey: true, shiftKey: true, isShowingAllTodos: true },
      [{ kind: "addRootAfter", id: 7 }],
    ],
    ["Ctrl+Enter adds a sub-to-do", { ctrlKey: true }, [{ kind: "addSubtodo", id: 7 }]],
    [
      "Ctrl+Enter on a collapsed to-do expands it first",
      { ctrlKey: true, collapsed: true },
      [
        { kind: "toggleCollapse", id: 7 },
        { kind: "addSubtodo", id: 7 },
      ],
    ],
    [
      "Backspace in a blank to-do deletes it",
      { key: "Backspace", storedText: "  " },
      [{ kind: "delete", id: 7 }],
    ],
    [
      "Escape with modifiers in a blank to-do deletes it",
      { key: "Escape", storedText: "", ctrlKey: true, shiftKey: true },
      [{ kind: "delete", id: 7 }],
    ],
    ["Backspace on a stored character only types", { key: "Backspace", storedText: "x" }, null],
    ["Backspace keeps a blank to-do with tags", { key: "Backspace", storedText: "", hasTags: true }, null],
    [
      "Backspace keeps a blank to-do with sub-to-dos",
      { key: "Backspace", storedText: "", hasSubtodos: true },
      null,
    ],
    ["Escape in a to-do with text goes on to the window", { key: "Escape" }, null],
    [
      "Ctrl+Delete deletes with the subtree",
      { key: "Delete", ctrlKey: true, hasSubtodos: true },
      [{ kind: "delete", id: 7 }],
    ],
    ["Delete alone types", { key: "Delete", storedText: "" }, null],
    ["other keys are left alone", { key: "a", ctrlKey: true }, null],
  ])("%s", (_name, change, expected) => {
    expect(decideTodoKey({ ...base, ...change })).toEqual(expected);
  });
});
