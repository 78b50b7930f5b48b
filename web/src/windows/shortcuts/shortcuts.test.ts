import { beforeEach, describe, expect, it } from "vitest";
import { attachTransport } from "../../shell";
import { createFakeShell, type FakeShell } from "../../shell/fake";
import {
  ensureQuickAddWindow,
  forgetQuickAddWindowForTests,
  showQuickAddWindow,
} from "../quickadd/quickAddWindowShell";
import { SHORTCUT_GROUPS } from "./shortcutGroups";
import { ensureShortcutsWindow, forgetShortcutsWindowForTests } from "./shortcutsWindowShell";

let fake: FakeShell;

beforeEach(() => {
  const shell = createFakeShell({ label: "main" });
  fake = shell.fake;
  attachTransport(shell.transport);
  forgetQuickAddWindowForTests();
  forgetShortcutsWindowForTests();
});

const creates = () => fake.calls.filter((call) => call.op === "window:create");
const FLAGS = {
  url: "index.html",
  visible: false,
  decorations: false,
  transparent: true,
  shadow: false,
  alwaysOnTop: true,
  resizable: false,
  skipTaskbar: true,
  center: true,
};

describe("secondary windows", () => {
  it.each([
    [
      "quickadd",
      ensureQuickAddWindow,
      { ...FLAGS, label: "quickadd", title: "Quick add", width: 480, height: 160 },
    ],
    [
      "shortcuts",
      ensureShortcutsWindow,
      { ...FLAGS, label: "shortcuts", title: "Keyboard shortcuts", width: 640, height: 600, parent: "main" },
    ],
  ])("%s is created once with its options", async (_, ensure, options) => {
    await Promise.all([ensure(), ensure()]);
    await ensure();
    expect(creates().map((call) => call.args.options)).toEqual([options]);
  });

  it("showing centres, shows and focuses, in that order", async () => {
    await showQuickAddWindow();
    const ops = fake.calls.filter((c) => c.args.label === "quickadd").map((c) => c.op);
    expect(ops).toEqual(["window:center", "window:show", "window:set_focus"]);
  });
});

describe("SHORTCUT_GROUPS", () => {
  it("holds the 19 rows in order, one of them the quick-add row", () => {
    const rows = SHORTCUT_GROUPS.flatMap((g) =>
      g.items.map((i) => `${g.category}: ${i.keys.join(" ")} ${i.description}`),
    );
    expect(rows).toHaveLength(19);
    expect(rows[3]).toBe("Todos: Ctrl Shift Enter Add todo at end of list");
    expect(SHORTCUT_GROUPS.flatMap((g) => g.items).filter((i) => i.quickAdd)).toEqual([
      { keys: [], description: "Quick add from anywhere", quickAdd: true },
    ]);
  });
});
