import { beforeAll, describe, expect, it, vi } from "vitest";
import { createFakeShell, type FakeShell } from "./fake";
import { nativeTransport, type NativeBoot } from "./native";
import { currentWindow, emit, invoke, listen, popupMenu, registerShortcut, attachTransport } from "./index";
import { transport } from "./transport";

let fake: FakeShell;
beforeAll(() => {
  const created = createFakeShell({ label: "main" });
  fake = created.fake;
  attachTransport(created.transport);
});

describe("host commands", () => {
  it("passes name and arguments and rejects with the host's text", async () => {
    fake.answerCommand("set_tray_pin_state", (args: Record<string, unknown>) => args.isPinned);
    await expect(invoke("set_tray_pin_state", { isPinned: true })).resolves.toBe(true);
    fake.failCommand("auth_token", "signin_required");
    await expect(invoke("auth_token")).rejects.toBe("signin_required");
    expect(fake.commandCalls("set_tray_pin_state")).toEqual([{ isPinned: true }]);
  });
});

describe("popup menus", () => {
  const build = (log: string[]) => [
    { kind: "item" as const, text: "Mark as done", action: () => log.push("done") },
    {
      kind: "submenu" as const,
      text: "Priority",
      items: [
        { kind: "check" as const, text: "High  !!!", checked: false, action: () => log.push("high") },
        { kind: "separator" as const },
        { kind: "item" as const, text: "Off", enabled: false, action: () => log.push("off") },
      ],
    },
  ];

  it.each([
    [["Priority", "High  !!!"], true, ["high"]],
    [["Mark as done"], true, ["done"]],
    [["Priority", "Off"], false, []],
    [["Priority"], false, []],
    [null, false, []],
  ] as const)("choosing %j", async (choice, chosen, ran) => {
    const log: string[] = [];
    fake.chooseMenu(choice);
    await expect(popupMenu(build(log))).resolves.toBe(chosen);
    expect(log).toEqual(ran);
  });
});

describe("events and windows", () => {
  it("delivers emitted events to listeners until they stop listening", async () => {
    const heard: unknown[] = [];
    const stop = listen("quick-add", (payload, source) => heard.push([payload, source]));
    await emit("quick-add", { text: "x" });
    stop();
    await emit("quick-add", { text: "y" });
    expect(heard).toEqual([[{ text: "x" }, "main"]]);
  });

  it("routes window events by label and converts logical positions", async () => {
    const win = currentWindow();
    const moves: unknown[] = [];
    const stop = win.onMoved((p) => moves.push(p));
    fake.moveWindow("themes", 5, 5);
    fake.moveWindow("main", 10, 20);
    stop();
    expect(moves).toEqual([{ x: 10, y: 20 }]);
    fake.monitors = fake.monitors.map((m) => ({ ...m, scaleFactor: 2 }));
    await win.setPosition("logical", { x: 100.5, y: 50 });
    await expect(win.outerPosition()).resolves.toEqual({ x: 201, y: 100 });
  });

  it("calls a shortcut's handler with its state", async () => {
    const states: string[] = [];
    await registerShortcut("Super+Shift+Q", (state) => states.push(state));
    fake.pressShortcut("Super+Shift+Q");
    fake.pressShortcut("Super+Shift+Q", "Released");
    expect(states).toEqual(["Pressed", "Released"]);
    await expect(registerShortcut("Super+Shift+Q", () => {})).rejects.toMatch(/already registered/);
  });
});

describe("native transport", () => {
  it("decodes replies and drains events that arrived before the page listened", async () => {
    const postMessage = vi.fn(async (message: string) => {
      const { op } = JSON.parse(message) as { op: string };
      return op === "command" ? JSON.stringify({ ok: 42 }) : JSON.stringify({ err: "not allowed" });
    });
    vi.stubGlobal("window", { webkit: { messageHandlers: { tasklark: { postMessage } } } });
    const boot: NativeBoot = {
      label: "themes",
      dispatch: () => {},
      queue: [{ name: "tray-blink", payload: null, source: "" }],
    };
    const native = nativeTransport(boot);
    await expect(native.call("command", { name: "get_versions_json", args: {} })).resolves.toBe(42);
    await expect(native.call("window:show", { label: "themes" })).rejects.toBe("not allowed");
    const seen: string[] = [];
    native.setEventSink((event) => seen.push(event.name));
    boot.dispatch({ name: "tray-toggle-pin", payload: null, source: "" });
    expect(seen).toEqual(["tray-blink", "tray-toggle-pin"]);
    vi.unstubAllGlobals();
    expect(transport().label).toBe("main");
  });
});
