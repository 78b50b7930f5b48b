import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { attachTransport, currentWindow, type Monitor } from "../../shell";
import { createFakeShell, type FakeConfig, type FakeShell } from "../../shell/fake";
import { createMemoryStorage, type MemoryStorage } from "../../store";
import { MainWindow, type StartHooks } from "./MainWindow";

const monitor = (x: number, y: number, width: number, height: number, scaleFactor = 1): Monitor => ({
  name: null,
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

let fake: FakeShell;
let storage: MemoryStorage;
let win: MainWindow;
const hooks = (over: Partial<StartHooks> = {}): StartHooks => ({
  openWhatsNew: () => {},
  runUpdateCheck: () => Promise.resolve(),
  ...over,
});

function setup(entries: Record<string, unknown> = {}, config: FakeConfig = {}) {
  const created = createFakeShell({ label: "main", ...config });
  fake = created.fake;
  attachTransport(created.transport);
  storage = createMemoryStorage(Object.entries(entries).map(([k, v]) => [k, JSON.stringify(v)]));
  win = new MainWindow(currentWindow(), storage);
}

const stored = (key: string) => {
  const text = storage.getItem(key);
  return text === null ? null : (JSON.parse(text) as unknown);
};
/** The calls as short lines, host commands by name and arguments. */
const log = () =>
  fake.calls.map((c) => {
    if (c.op === "command") return `${String(c.args.name)} ${JSON.stringify(c.args.args)}`;
    const { label: _label, unit: _unit, ...rest } = c.args;
    return Object.keys(rest).length ? `${c.op} ${JSON.stringify(rest)}` : c.op;
  });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => win.dispose());

describe("the start", () => {
  beforeEach(() => setup());

  // A first start's steps up to the show.
  const placement = [
    "get_show_changelog_flag {}",
    "window:primary_monitor",
    'window:set_position {"x":1500,"y":540}',
    'window:set_always_on_top {"value":true}',
    'set_tray_pin_state {"isPinned":true}',
    'set_tray_collapse_text {"isCollapsed":false}',
    'set_skip_taskbar {"skip":false}',
  ];

  it("runs its steps in order on a first start and stores nothing", async () => {
    await win.start(hooks());
    expect(log()).toEqual([
      ...placement,
      "window:show",
      "window:set_focus",
      "autostart:is_enabled",
      'set_tray_autostart_state {"enabled":false}',
    ]);
    expect(storage.entries.size).toBe(0);
  });

  it("places the window before the view starts, and shows it only when the start runs", async () => {
    void win.prepare();
    await settle();
    await win.prepare();
    expect(log()).toEqual(placement);
    expect(fake.windows.get("main")?.visible).toBe(false);
    await win.start(hooks());
    expect(log().slice(placement.length, placement.length + 2)).toEqual(["window:show", "window:set_focus"]);
    expect(log().filter((line) => line === "window:primary_monitor")).toHaveLength(1);
  });

  it("reports pinned false before the window is shown", async () => {
    setup({ pinned: false });
    await win.start(hooks());
    const lines = log();
    expect(lines).toContain('set_tray_pin_state {"isPinned":false}');
    expect(lines.indexOf('set_tray_pin_state {"isPinned":false}')).toBeLessThan(lines.indexOf("window:show"));
    expect(fake.windows.get("main")?.alwaysOnTop).toBe(false);
  });

  it("moves an off-screen saved place to the default place and resets storage, still collapsing", async () => {
    setup({ windowState: { x: 5000, y: 100, width: 300, height: 350 }, collapsed: true });
    await win.start(hooks());
    expect(stored("windowState")).toEqual({ x: 1500, y: 540, width: 400, height: 500 });
    expect(stored("collapsed")).toBe(false);
    expect(win.getState()).toMatchObject({ isCollapsed: true, expandedSize: { width: 300, height: 350 } });
    expect(fake.windows.get("main")?.size).toEqual({ width: 62, height: 30 });
  });

  it("starts expanded with What's new due, leaving the stored collapse", async () => {
    setup({ collapsed: true, windowState: { x: 100, y: 100, width: 400, height: 500 } });
    fake.answerCommand("get_show_changelog_flag", "0.82.0");
    const opened: string[] = [];
    await win.start(hooks({ openWhatsNew: (since) => opened.push(since) }));
    expect(win.getState().isCollapsed).toBe(false);
    expect(log()).toContain('set_skip_taskbar {"skip":false}');
    expect(opened).toEqual(["0.82.0"]);
    expect(stored("collapsed")).toBe(true);
  });

  it.each([
    ["window:available_monitors", { windowState: { x: 100, y: 100 } }],
    ["window:primary_monitor", {}],
    ["window:set_position", {}],
    ["window:set_always_on_top", {}],
  ] as const)("still shows and focuses the window when %s fails", async (op, entries) => {
    setup(entries);
    fake.fail(op, "the shell is unwell");
    await win.start(hooks());
    expect(fake.windows.get("main")).toMatchObject({ visible: true, focused: true });
    expect(log()).toContain('set_tray_pin_state {"isPinned":true}');
  });

  it("follows moves from the moment it is shown, though the update check never answers", async () => {
    void win.start(hooks({ runUpdateCheck: () => new Promise(() => {}) }));
    await expect.poll(() => fake.windows.get("main")?.visible).toBe(true);
    await settle();
    fake.moveWindow("main", 300, 200);
    await expect.poll(() => stored("windowState")).toEqual({ x: 300, y: 200 });
  });

  it("divides moves and resizes by the scale factor", async () => {
    setup({}, { monitors: [monitor(0, 0, 3840, 2160, 2)] });
    await win.start(hooks());
    fake.moveWindow("main", 600, 400);
    fake.resizeWindow("main", 900, 1100);
    await expect.poll(() => stored("windowState")).toEqual({ x: 300, y: 200, width: 450, height: 550 });
  });

  it("follows nothing before it is shown", async () => {
    setup({}, {});
    fake.moveWindow("main", 300, 200);
    await win.start(hooks());
    await settle();
    expect(stored("windowState")).toBeNull();
  });
});

describe("collapse and expand", () => {
  beforeEach(async () => {
    setup({ windowState: { x: 1000, y: 300, width: 400, height: 500 } });
    // A shell that reports its own moves and resizes, as the desktop one does.
    fake.answer("window:set_position", (args) => {
      fake.moveWindow("main", Number(args.x), Number(args.y));
    });
    fake.answer("window:set_size", (args) => {
      fake.resizeWindow("main", Number(args.width), Number(args.height));
    });
    await win.start(hooks());
    await settle();
  });

  it.each([
    [0.5, 1169],
    [0.1, 1000],
    [0.9, 1338],
    [1, 1338],
  ])("at %d puts the pill at %d and expanding brings it back", async (anchor, pillX) => {
    await win.toggleCollapse(anchor);
    await settle();
    expect(fake.windows.get("main")).toMatchObject({
      position: { x: pillX, y: 300 },
      size: { width: 62, height: 30 },
    });
    expect(stored("windowState")).toEqual({
      x: 1000,
      y: 300,
      width: 400,
      height: 500,
      originalWidth: 400,
      originalHeight: 500,
      originalX: 1000,
      originalY: 300,
      collapseRelativeX: anchor,
    });
    expect(stored("collapsed")).toBe(true);
    await win.toggleCollapse(0.1);
    await settle();
    expect(fake.windows.get("main")).toMatchObject({
      position: { x: 1000, y: 300 },
      size: { width: 400, height: 500 },
    });
    expect(stored("collapsed")).toBe(false);
    expect(fake.commandCalls("set_skip_taskbar").slice(-2)).toEqual([{ skip: true }, { skip: false }]);
  });

  it("places the expanded window by the pill's new place after a drag", async () => {
    await win.toggleCollapse(1);
    fake.moveWindow("main", 700, 100);
    await settle();
    await win.toggleCollapse();
    expect(fake.windows.get("main")?.position).toEqual({ x: 362, y: 100 });
  });

  it("comes back where it was after a restart in the collapsed shape", async () => {
    await win.toggleCollapse(1);
    await settle();
    win.dispose();
    const again = new MainWindow(currentWindow(), storage);
    await again.start(hooks());
    expect(fake.windows.get("main")?.position).toEqual({ x: 1338, y: 300 });
    await again.toggleCollapse();
    await settle();
    expect(fake.windows.get("main")?.position).toEqual({ x: 1000, y: 300 });
    expect(stored("windowState")).toMatchObject({ x: 1000, y: 300, width: 400, height: 500 });
    again.dispose();
  });

  it("never keeps the pill's size as the expanded size", async () => {
    await win.toggleCollapse(1);
    fake.resizeWindow("main", 62, 30);
    await settle();
    expect(win.getState().expandedSize).toEqual({ width: 400, height: 500 });
    expect(stored("windowState")).toMatchObject({ width: 400, height: 500 });
  });
});

describe("the other window operations", () => {
  beforeEach(() => setup());

  it("pins and unpins, storing and reporting each time", async () => {
    await win.togglePin();
    await win.togglePin();
    expect(fake.commandCalls("set_tray_pin_state")).toEqual([{ isPinned: false }, { isPinned: true }]);
    expect(stored("pinned")).toBe(true);
  });

  it("switches start with the system", async () => {
    await win.toggleAutostart();
    expect(fake.autostart).toBe(true);
    expect(win.getState().isAutostart).toBe(true);
    await win.toggleAutostart();
    expect(fake.commandCalls("set_tray_autostart_state")).toEqual([{ enabled: true }, { enabled: false }]);
  });

  it("takes over the host's place after a tray reset of the collapsed window", async () => {
    setup({ collapsed: true, windowState: { x: 100, y: 100, originalWidth: 300, collapseRelativeX: 0.5 } });
    await win.start(hooks());
    const main = fake.windows.get("main");
    if (main) main.position = { x: 1500, y: 540 };
    await win.afterTrayReset();
    expect(win.getState()).toMatchObject({
      isCollapsed: false,
      collapseAnchor: 1,
      expandedSize: { width: 400, height: 500 },
    });
    expect(stored("windowState")).toEqual({ x: 1500, y: 540, width: 400, height: 500 });
    expect(stored("collapsed")).toBe(false);
    expect(fake.commandCalls("set_skip_taskbar").at(-1)).toEqual({ skip: false });
  });

  it("stores nothing after a tray reset when the place cannot be read", async () => {
    fake.fail("window:outer_position", "gone");
    await win.afterTrayReset();
    expect(stored("windowState")).toBeNull();
  });

  it("resets from the title-bar menu in order", async () => {
    await win.resetWindowPosition();
    expect(log()).toEqual([
      'update_open_menu_text {"visible":true}',
      'set_tray_collapse_text {"isCollapsed":false}',
      'set_skip_taskbar {"skip":false}',
      'window:set_size {"width":400,"height":500}',
      "window:primary_monitor",
      'window:set_position {"x":1500,"y":540}',
      "window:show",
      "window:set_focus",
    ]);
    expect(stored("windowState")).toEqual({ x: 1500, y: 540, width: 400, height: 500 });
  });

  it("hides, then reports the menu text; exits with 0", async () => {
    await win.hideWindow();
    expect(log()).toEqual(["window:hide", 'update_open_menu_text {"visible":false}']);
    await win.exitApp();
    expect(fake.exitCode).toBe(0);
  });
});
