import { describe, expect, it } from "vitest";
import { fakeClock, levelsInPreOrder, todo, ws } from "../store/testSupport";
import type { Todo } from "../store/types";
import {
  clipboardTextOf,
  formatTodosAsText,
  lineContent,
  lineIndent,
  parseClipboardTodos,
  pasteMovedUp,
  withoutControlCharacters,
} from "./clipboardText";
import { WIRE_CAPS } from "../sync/wireCaps";

const milk = todo(1, {
  text: "Buy milk",
  tags: ["shop"],
  priority: 2,
  subtodos: [todo(2, { text: "2 litres", done: true })],
});
const home = ws("Home", [milk]);

/** The tree without ids, for comparing parses. */
const strip = (list: readonly Todo[]): unknown[] =>
  list.map(({ id: _id, subtodos, ...rest }) => ({
    ...rest,
    ...(subtodos.length ? { subtodos: strip(subtodos) } : {}),
  }));

describe("formatTodosAsText", () => {
  it("writes the Home example under its name, the done sub-to-do included", () => {
    expect(clipboardTextOf({ workspaces: [home], currentWorkspaceIndex: 0, isShowingAllTodos: false })).toBe(
      "Home:\n- Buy milk #shop !!\n    - 2 litres\n",
    );
  });

  it("nests by four spaces a level and writes the repeat rule last", () => {
    const tree = [
      todo(1, {
        text: "a",
        subtodos: [
          todo(2, {
            text: "b",
            recur: "weekly",
            tags: ["x", "y"],
            priority: 3,
            subtodos: [todo(3, { text: "c" })],
          }),
        ],
      }),
      todo(4, { text: "d" }),
    ];
    expect(formatTodosAsText(tree)).toBe("- a\n    - b #x #y !!! @weekly\n        - c\n- d\n");
    expect(formatTodosAsText(tree, 1)).toBe(
      "    - a\n        - b #x #y !!! @weekly\n            - c\n    - d\n",
    );
  });

  it("writes a multi-line text as it stands, its further lines unindented", () => {
    expect(formatTodosAsText([todo(1, { subtodos: [todo(2, { text: "first\nsecond" })] })])).toBe(
      "- t1\n    - first\nsecond\n",
    );
  });

  it("in Show all writes every workspace's root to-dos in stored order and no name line", () => {
    const state = {
      workspaces: [home, ws("Work", [todo(5, { text: "Report" })]), ws("Empty")],
      currentWorkspaceIndex: 1,
      isShowingAllTodos: true,
    };
    expect(clipboardTextOf(state)).toBe("- Buy milk #shop !!\n    - 2 litres\n- Report\n");
  });

  it("writes an empty workspace as its name line alone", () => {
    expect(
      clipboardTextOf({ workspaces: [ws("Empty")], currentWorkspaceIndex: 0, isShowingAllTodos: false }),
    ).toBe("Empty:\n");
  });
});

describe("lineContent", () => {
  it.each([
    ["1. Buy", "Buy"],
    ["2) Call", "Call"],
    ["3: Plan", "Plan"],
    ["12.\tTabbed", "Tabbed"],
    ["- dash", "dash"],
    ["* star", "star"],
    ["• bullet", "bullet"],
    ["· middle dot", "middle dot"],
    ["-tight", "tight"],
    ["2024: plan", "plan"],
    ["-5 degrees", "5 degrees"],
    ["3.5 hours", "3.5 hours"],
    ["10:30 call", "10:30 call"],
    ["1.2.3 release", "1.2.3 release"],
    ["2024 plan", "2024 plan"],
    ["- 1. only one marker", "1. only one marker"],
    ["   padded   ", "padded"],
    ["1.", ""],
    ["-", ""],
    ["  •  ", ""],
  ])("%j → %j", (line, content) => {
    expect(lineContent(line)).toBe(content);
  });
});

describe("lineIndent", () => {
  it.each([
    ["x", 0],
    ["  x", 2],
    ["\tx", 4],
    ["\t  x", 6],
    [" \t x", 6],
  ])("%j → %i", (line, indent) => {
    expect(lineIndent(line)).toBe(indent);
  });
});

describe("parseClipboardTodos", () => {
  const parse = (text: string) => parseClipboardTodos(text, fakeClock());

  it("reads the copied Home example back: open to-dos with their fields, the name line as a to-do", () => {
    expect(strip(parse("Home:\n- Buy milk #shop !!\n    - 2 litres\n"))).toEqual([
      { text: "Home:", done: false },
      {
        text: "Buy milk",
        done: false,
        tags: ["shop"],
        priority: 2,
        subtodos: [{ text: "2 litres", done: false }],
      },
    ]);
  });

  it("gives consecutive ids in line order from one fresh id", () => {
    const tree = parse("a\n  b\nc\n  d\n");
    const ids = [tree[0]?.id, tree[0]?.subtodos[0]?.id, tree[1]?.id, tree[1]?.subtodos[0]?.id];
    const first = ids[0] ?? 0;
    expect(ids).toEqual([first, first + 1, first + 2, first + 3]);
    expect(first).toBeGreaterThan(Date.UTC(2024, 0, 15, 12) * 1000 - 1);
  });

  it.each([
    ["deeper by any amount nests under the line before", "a\n        b\n c", ["a", ["b", "c"]]],
    ["equal indent is a sibling of an open line", "a\n  b\n  c\nd", ["a", ["b", "c"], "d"]],
    ["less indent climbs to the nearest smaller one", "a\n    b\n        c\n  d", ["a", ["b", ["c"], "d"]]],
    ["a tab counts four spaces", "  a\n\tb", ["a", ["b"]]],
    ["a first line indented is still at the root", "    a\nb", ["a", "b"]],
    ["CRLF line ends", "a\r\n    b\r\nc\r\n", ["a", ["b"], "c"]],
    ["blank and marker-only lines are skipped", "\n- a\n   \n-\n    • \n    - b\n", ["a", ["b"]]],
    ["a copied line break becomes a root to-do", "- x\n    - first\nsecond\n", ["x", ["first"], "second"]],
  ])("%s", (_name, text, expected) => {
    const tree = parse(text);
    const flat = (list: readonly Todo[]): unknown[] =>
      list.flatMap((t) => (t.subtodos.length ? [t.text, flat(t.subtodos)] : [t.text]));
    expect(flat(tree)).toEqual(expected);
  });

  it.each([[""], ["\n\n  \n"], ["-\n*\n•\n·\n1.\n"]])("gives nothing for %j", (text) => {
    expect(parse(text)).toEqual([]);
  });

  it("reads tokens: tags, the last priority and repeat rule; every to-do open", () => {
    expect(strip(parse("[x] pay rent #home !!! @monthly #Bills"))).toEqual([
      { text: "[x] pay rent", done: false, tags: ["home", "Bills"], priority: 3, recur: "monthly" },
    ]);
  });

  it("round-trips formatted text, done states aside", () => {
    const tree = [
      todo(1, {
        text: "Plan trip",
        tags: ["travel"],
        subtodos: [
          todo(2, { text: "Book flights", priority: 1, done: true }),
          todo(3, { text: "Pack", recur: "daily", subtodos: [todo(4, { text: "Socks" })] }),
        ],
      }),
      todo(5, { text: "Call mum", tags: ["family", "phone"] }),
    ];
    const open = (list: readonly Todo[]): Todo[] =>
      list.map((t) => ({ ...t, done: false, subtodos: open(t.subtodos) }));
    expect(strip(parse(formatTodosAsText(tree)))).toEqual(strip(open(tree)));
  });
});

describe("parseClipboardTodos past the depth cap and with control characters", () => {
  const CAP = WIRE_CAPS.depth;
  /** Each line one space deeper than the one before. */
  const staircase = (lines: number) =>
    Array.from({ length: lines }, (_, i) => `${" ".repeat(i)}- step ${i + 1}`).join("\n");
  const levels = (todos: readonly Todo[]) => levelsInPreOrder(todos).map(([, level]) => level);

  it.each([
    ["at the cap", CAP, 0],
    ["one past it", CAP + 1, 1],
    ["as deep as the paste that broke the window", 1300, 1300 - CAP],
  ])("keeps every line of a staircase %s, the deeper ones at the cap, and counts them", (_, lines, moved) => {
    const tree = parseClipboardTodos(staircase(lines), fakeClock());
    expect(levels(tree)).toEqual(Array.from({ length: lines }, (_, i) => Math.min(i + 1, CAP)));
    expect(pasteMovedUp(tree)).toBe(moved);
  });

  it("climbs back out of the capped run to the nearest open line", () => {
    const text = `${staircase(CAP + 3)}\n${" ".repeat(2)}- back up`;
    const tree = parseClipboardTodos(text, fakeClock());
    expect(tree[0]?.subtodos[0]?.subtodos.at(-1)?.text).toBe("back up");
  });

  it.each([
    ["a NUL", "\u0000"],
    ["a bell and a backspace", "\u0007\u0008"],
    ["an escape", "\u001b"],
    ["a DEL", "\u007f"],
    ["a C1 control", "\u0085"],
    ["a vertical tab and a form feed", "\u000b\u000c"],
  ])("drops %s and reads on past it", (_, control) => {
    const text = `- one${control}\n- two\n${control}    - three ${control}#tag\n- fo${control}ur\n- five\n- six`;
    const tree = parseClipboardTodos(text, fakeClock());
    expect(strip(tree)).toEqual([
      { text: "one", done: false },
      { text: "two", done: false, subtodos: [{ text: "three", done: false, tags: ["tag"] }] },
      { text: "four", done: false },
      { text: "five", done: false },
      { text: "six", done: false },
    ]);
  });

  it("keeps tabs, line breaks and text that only looks like a control", () => {
    expect(withoutControlCharacters("a\tb\r\nc\\u0000 é ☕")).toBe("a\tb\r\nc\\u0000 é ☕");
  });
});
