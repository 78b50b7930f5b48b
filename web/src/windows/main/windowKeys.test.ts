import { describe, expect, it } from "vitest";
import { workspaceDisplayOrder, type Workspace } from "../../store";
import { decideWindowKey, stepInOrder, type WindowKeyInput } from "./windowKeys";

const ws = (name: string, pinned?: boolean): Workspace => ({
  name,
  todos: [],
  ...(pinned === undefined ? {} : { pinned }),
});

describe("switch order", () => {
  it.each([
    ["A, C pinned, B unpinned", [ws("A", true), ws("B", false), ws("C", true)], [0, 2, 1]],
    ["a missing flag counts as pinned", [ws("A"), ws("B", false), ws("C")], [0, 2, 1]],
    ["all unpinned keep their order", [ws("A", false), ws("B", false)], [0, 1]],
    ["unpinned first in storage", [ws("A", false), ws("B", true), ws("C", false), ws("D")], [1, 3, 0, 2]],
  ])("%s", (_, workspaces, order) => {
    expect(workspaceDisplayOrder(workspaces)).toEqual(order);
  });

  // Two pinned A (0), B (1) and an unpinned C (2): order 0, 1, 2.
  it.each([
    [1, 1, 2, "B → C"],
    [2, 1, 0, "C → A, wrapping"],
    [0, -1, 2, "A ← C, wrapping"],
    [2, -1, 1, "C ← B"],
  ] as const)("from %d by %d goes to %d (%s)", (current, step, next, _) => {
    expect(stepInOrder([0, 1, 2], current, step)).toBe(next);
  });
});

const input = (over: Partial<WindowKeyInput>): WindowKeyInput => ({
  key: "",
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  isComposing: false,
  defaultPrevented: false,
  dialogOpen: false,
  searchOpen: false,
  focusInOuterField: false,
  focusOnControl: false,
  order: [0, 2, 1],
  currentWorkspaceIndex: 0,
  isShowingAllTodos: false,
  currentWorkspaceEmpty: false,
  ...over,
});
const ctrl = (key: string, over: Partial<WindowKeyInput> = {}) => input({ key, ctrlKey: true, ...over });

describe("window keys", () => {
  it.each([
    ["Ctrl+Tab", ctrl("Tab"), { kind: "switchWorkspace", index: 2 }, true],
    [
      "Ctrl+Tab from the last in order wraps",
      ctrl("Tab", { currentWorkspaceIndex: 1 }),
      { kind: "switchWorkspace", index: 0 },
      true,
    ],
    [
      "Ctrl+Shift+Tab wraps backwards",
      ctrl("Tab", { shiftKey: true }),
      { kind: "switchWorkspace", index: 1 },
      true,
    ],
    ["Ctrl+Alt+Tab ignores Alt", ctrl("Tab", { altKey: true }), { kind: "switchWorkspace", index: 2 }, true],
    [
      "Ctrl+Tab in Show all goes on from the stored index",
      ctrl("Tab", { isShowingAllTodos: true }),
      { kind: "switchWorkspace", index: 2 },
      true,
    ],
    ["Ctrl+3 takes the third in order", ctrl("3"), { kind: "switchWorkspace", index: 1 }, true],
    ["Ctrl+Z", ctrl("z"), { kind: "undo" }, true],
    ["Ctrl+Z with Caps Lock", ctrl("Z"), { kind: "undo" }, true],
    ["Ctrl+Y", ctrl("y"), { kind: "redo" }, true],
    ["Ctrl+Shift+Z", ctrl("Z", { shiftKey: true }), { kind: "redo" }, true],
    ["Ctrl+F", ctrl("f"), { kind: "openSearch" }, true],
    [
      "Ctrl+F with focus in the search field",
      ctrl("F", { focusInOuterField: true }),
      { kind: "openSearch" },
      true,
    ],
    [
      "Escape with the search open",
      input({ key: "Escape", searchOpen: true }),
      { kind: "closeSearch" },
      false,
    ],
    ["Ctrl+E", ctrl("e"), { kind: "toggleEditMode" }, true],
    ["F1", input({ key: "F1" }), { kind: "showShortcuts" }, true],
    [
      "Enter in an empty workspace",
      input({ key: "Enter", currentWorkspaceEmpty: true }),
      { kind: "addTodo" },
      true,
    ],
  ])("%s", (_, given, action, consume) => {
    expect(decideWindowKey(given)).toEqual({ action, consume });
  });

  it.each([
    ["any key with a dialog open", ctrl("z", { dialogOpen: true })],
    ["Escape with a dialog open", input({ key: "Escape", searchOpen: true, dialogOpen: true })],
    ["Ctrl+F with a dialog open", ctrl("f", { dialogOpen: true })],
    ["Enter with a dialog open", input({ key: "Enter", currentWorkspaceEmpty: true, dialogOpen: true })],
    ["Ctrl+Tab with one workspace", ctrl("Tab", { order: [0] })],
    ["Ctrl+5 with three workspaces", ctrl("5")],
    ["Ctrl+Shift+1", ctrl("1", { shiftKey: true })],
    ["Ctrl+Z in the search field or a dialog's field", ctrl("z", { focusInOuterField: true })],
    ["Ctrl+Y in the search field", ctrl("y", { focusInOuterField: true })],
    ["Ctrl+Alt+Z", ctrl("z", { altKey: true })],
    ["Ctrl+Shift+F", ctrl("f", { shiftKey: true })],
    ["Ctrl+Shift+E", ctrl("e", { shiftKey: true })],
    ["Escape already taken by the field", input({ key: "Escape", searchOpen: true, defaultPrevented: true })],
    ["Escape with the search closed", input({ key: "Escape" })],
    ["Shift+F1", input({ key: "F1", shiftKey: true })],
    ["Enter in a workspace with to-dos", input({ key: "Enter" })],
    ["Enter in Show all", input({ key: "Enter", currentWorkspaceEmpty: true, isShowingAllTodos: true })],
    ["Enter with the search open", input({ key: "Enter", currentWorkspaceEmpty: true, searchOpen: true })],
    [
      "Enter on a button, a tab or a menu entry",
      input({ key: "Enter", currentWorkspaceEmpty: true, focusOnControl: true }),
    ],
    ["Ctrl+Enter", ctrl("Enter", { currentWorkspaceEmpty: true })],
    [
      "a key of an input method's composition",
      input({ key: "Enter", currentWorkspaceEmpty: true, isComposing: true }),
    ],
  ])("%s does nothing", (_, given) => {
    expect(decideWindowKey(given)).toBeNull();
  });
});
