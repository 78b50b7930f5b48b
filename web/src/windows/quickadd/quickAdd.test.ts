import { describe, expect, it, vi } from "vitest";
import { createMemoryStorage } from "../../store/storage";
import {
  createQuickAddRegistration,
  NO_GLOBAL_SHORTCUTS,
  type ShortcutFacility,
} from "./quickAddRegistration";
import { quickAddFields, readQuickAddPayload } from "./quickAddPayload";
import { DEFAULT_QUICK_ADD_SHORTCUT, storedQuickAddShortcut } from "./quickAddShortcut";
import { cycleQuickAddWorkspace, readQuickAddState } from "./quickAddState";

const three = JSON.stringify([
  { name: "A", todos: [] },
  { name: "B", todos: [] },
  { name: "C", todos: [] },
]);

describe("readQuickAddState", () => {
  it.each([
    ["absent values: the main page's default list", null, null, ["TODO"], 0],
    ["malformed JSON", "{not json", "1", [], 0],
    ["a list that is not a list", '{"name":"A"}', "0", [], 0],
    ["show all (-1)", three, "-1", ["A", "B", "C"], 0],
    ["an index past the end", three, "7", ["A", "B", "C"], 2],
    ["an index that is not a number", three, "two", ["A", "B", "C"], 0],
    ["an empty index", three, "", ["A", "B", "C"], 0],
    ["an empty list", "[]", "3", [], 0],
    ["a sound index", three, "1", ["A", "B", "C"], 1],
  ])("%s", (_, workspaces, index, names, expected) => {
    const storage = createMemoryStorage();
    if (workspaces !== null) storage.setItem("workspaces", workspaces);
    if (index !== null) storage.setItem("currentWorkspaceIndex", index);
    const state = readQuickAddState(storage);
    expect(state.workspaces.map((w) => w.name)).toEqual(names);
    expect(state.currentWorkspaceIndex).toBe(expected);
  });

  it("drops a malformed workspace record but keeps the sound ones", () => {
    const storage = createMemoryStorage([["workspaces", JSON.stringify([42, { name: "Kept", todos: [] }])]]);
    expect(readQuickAddState(storage).workspaces.map((w) => w.name)).toEqual(["Kept"]);
  });
});

describe("cycleQuickAddWorkspace", () => {
  it.each([
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [1, 1, 3, 2],
    [0, 1, 0, 0],
  ] as const)("from %i by %i of %i gives %i", (index, step, count, expected) => {
    expect(cycleQuickAddWorkspace(index, step, count)).toBe(expected);
  });
});

describe("quick-add payload", () => {
  it.each([
    ["a sound payload", { text: "Buy milk", workspaceIndex: 1 }, { text: "Buy milk", workspaceIndex: 1 }],
    ["no object", "Buy milk", null],
    ["null", null, null],
    ["a text that is not a string", { text: 3, workspaceIndex: 0 }, null],
    ["a fractional index", { text: "a", workspaceIndex: 0.5 }, null],
    ["an index as a string", { text: "a", workspaceIndex: "0" }, null],
    ["an inherited text", Object.assign(Object.create({ text: "a" }) as object, { workspaceIndex: 0 }), null],
  ])("%s", (_, value, expected) => {
    expect(readQuickAddPayload(value)).toEqual(expected);
  });

  it("parses the inline tokens into the to-do's fields", () => {
    expect(quickAddFields("Buy milk #shop !!")).toEqual({
      text: "Buy milk",
      tags: ["shop"],
      priority: 2,
      recur: null,
    });
    expect(quickAddFields("plain")).not.toHaveProperty("tags");
  });
});

describe("storedQuickAddShortcut", () => {
  it.each([
    [null, DEFAULT_QUICK_ADD_SHORTCUT],
    ["", DEFAULT_QUICK_ADD_SHORTCUT],
    ["Control+Alt+K", "Control+Alt+K"],
  ])("stored %j reads %s", (stored, expected) => {
    const storage = createMemoryStorage(stored === null ? [] : [["quickAddShortcut", stored]]);
    expect(storedQuickAddShortcut(storage)).toBe(expected);
  });
});

/** A facility that logs calls and lets a test hold or fail each one. */
function fakeFacility(taken: Set<string> = new Set()) {
  const log: string[] = [];
  const held = new Set<string>();
  const gates: (() => void)[] = [];
  let gated = false;
  const step = async (entry: string) => {
    log.push(entry);
    if (gated) await new Promise<void>((resolve) => gates.push(resolve));
  };
  const facility: ShortcutFacility = {
    async register(accelerator) {
      await step(`register ${accelerator}`);
      if (taken.has(accelerator)) throw new Error(`${accelerator} is already taken by another app`);
      held.add(accelerator);
    },
    async unregister(accelerator) {
      await step(`unregister ${accelerator}`);
      if (!held.delete(accelerator)) throw new Error("not registered");
    },
  };
  return {
    facility,
    log,
    held,
    gate: () => (gated = true),
    open: () => {
      gated = false;
      gates.splice(0).forEach((resolve) => resolve());
    },
  };
}

describe("registerQuickAddShortcut", () => {
  it("drops the active one, clears the given one, then registers it", async () => {
    const f = fakeFacility();
    const r = createQuickAddRegistration(f.facility, () => {});
    expect(await r.register("Super+Shift+Q")).toBe(true);
    expect(await r.register("Control+Alt+K")).toBe(true);
    expect(await r.register(null)).toBe(true);
    expect(f.log).toEqual([
      "unregister Super+Shift+Q",
      "register Super+Shift+Q",
      "unregister Super+Shift+Q",
      "unregister Control+Alt+K",
      "register Control+Alt+K",
      "unregister Control+Alt+K",
    ]);
    expect(r.active()).toBeNull();
    expect(f.held.size).toBe(0);
  });

  it("answers false and warns when the facility refuses; nothing stays active", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const f = fakeFacility(new Set(["Control+Alt+K"]));
    const r = createQuickAddRegistration(f.facility, () => {});
    await r.register("Super+Shift+Q");
    expect(await r.register("Control+Alt+K")).toBe(false);
    expect(r.active()).toBeNull();
    expect(warn).toHaveBeenCalledWith(
      "Could not register the quick-add shortcut Control+Alt+K:",
      expect.any(Error),
    );
    warn.mockRestore();
  });

  it("runs overlapping calls one after another, each with its own result", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const f = fakeFacility(new Set(["Alt+F1"]));
    const r = createQuickAddRegistration(f.facility, () => {});
    f.gate();
    const calls = [r.register("Super+Shift+Q"), r.register("Alt+F1"), r.register(null), r.register("Alt+F2")];
    await Promise.resolve();
    expect(f.log).toEqual(["unregister Super+Shift+Q"]);
    f.open();
    expect(await Promise.all(calls)).toEqual([true, false, true, true]);
    expect(f.log).toEqual([
      "unregister Super+Shift+Q",
      "register Super+Shift+Q",
      "unregister Super+Shift+Q",
      "unregister Alt+F1",
      "register Alt+F1",
      "unregister Alt+F2",
      "register Alt+F2",
    ]);
    expect(r.active()).toBe("Alt+F2");
    warn.mockRestore();
  });

  it("keeps what the desktop bound, and says when the desktop has no global shortcuts", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    let answer: () => Promise<string | void> = async () => "Ctrl+Alt+T";
    const r = createQuickAddRegistration({ register: () => answer(), unregister: async () => {} }, () => {});
    const cases: [string, () => Promise<string | void>, string | null, boolean][] = [
      ["a portal's own words", async () => "Ctrl+Alt+T", "Ctrl+Alt+T", false],
      ["an X grab of the accelerator", async () => undefined, "Super+Shift+Q", false],
      ["no way at all", async () => Promise.reject(NO_GLOBAL_SHORTCUTS), null, true],
      ["a taken key", async () => Promise.reject("Super+Shift+Q is already taken"), null, false],
    ];
    for (const [name, given, bound, unavailable] of cases) {
      answer = given;
      await r.register("Super+Shift+Q");
      expect([name, r.bound(), r.unavailable()]).toEqual([name, bound, unavailable]);
    }
    await r.register(null);
    expect(r.bound()).toBeNull();
    warn.mockRestore();
  });

  it("shows the window on presses only", async () => {
    const handlers: ((state: "Pressed" | "Released") => void)[] = [];
    const onPressed = vi.fn();
    const r = createQuickAddRegistration(
      {
        register: async (_, handler) => void handlers.push(handler),
        unregister: async () => {},
      },
      onPressed,
    );
    await r.register("Super+Shift+Q");
    handlers[0]?.("Released");
    handlers[0]?.("Pressed");
    expect(onPressed).toHaveBeenCalledTimes(1);
  });
});
