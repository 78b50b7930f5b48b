import { beforeEach, describe, expect, it } from "vitest";
import { attachTransport, type Monitor } from "../../shell";
import { createFakeShell, type FakeShell } from "../../shell/fake";
import {
  ensureThemesWindow,
  forgetThemesWindowForTests,
  showThemesWindow,
  THEMES_WINDOW_OPTIONS,
} from "./themesWindowShell";

let fake: FakeShell;

function start(monitors?: Monitor[]) {
  const shell = createFakeShell({ label: "main", ...(monitors ? { monitors } : {}) });
  fake = shell.fake;
  attachTransport(shell.transport);
  forgetThemesWindowForTests();
}

/** A window record like the main one, under another label. */
function fakeWindow(label: string) {
  const main = fake.windows.get("main");
  if (!main) throw new Error("no main window");
  return { ...main, label, visible: false, options: {} };
}

const creates = () => fake.calls.filter((call) => call.op === "window:create");

beforeEach(() => start());

describe("ensureThemesWindow", () => {
  it("creates the window once, hidden, with its options", async () => {
    const [a, b] = await Promise.all([ensureThemesWindow(), ensureThemesWindow()]);
    await ensureThemesWindow();
    expect(a?.label).toBe("themes");
    expect(b?.label).toBe("themes");
    expect(creates()).toHaveLength(1);
    expect(creates()[0]?.args.options).toEqual({
      label: "themes",
      url: "index.html",
      title: "Themes",
      width: 420,
      height: 600,
      visible: false,
      decorations: false,
      transparent: true,
      shadow: false,
      alwaysOnTop: true,
      resizable: false,
      skipTaskbar: true,
      parent: "main",
      center: false,
    });
    expect(fake.windows.get("themes")?.visible).toBe(false);
  });

  it("uses a themes window that already exists", async () => {
    fake.windows.set("themes", fakeWindow("themes"));
    expect((await ensureThemesWindow())?.label).toBe("themes");
    expect(creates()).toHaveLength(0);
  });

  it("tries again after a failed creation", async () => {
    fake.fail("window:create", "no display");
    expect(await ensureThemesWindow()).toBeNull();
    fake.answer("window:create", (args) => {
      const options = args.options as typeof THEMES_WINDOW_OPTIONS;
      fake.windows.set(options.label, fakeWindow(options.label));
    });
    expect((await ensureThemesWindow())?.label).toBe("themes");
  });
});

describe("showThemesWindow", () => {
  it("places the window left of the main window, shows and focuses it", async () => {
    fake.moveWindow("main", 1000, 300);
    await showThemesWindow();
    const themes = fake.windows.get("themes");
    expect(themes).toMatchObject({ position: { x: 568, y: 300 }, visible: true, focused: true });
  });

  it("measures in physical pixels on a scaled monitor", async () => {
    start([{ name: "hi", position: { x: 0, y: 0 }, size: { width: 3840, height: 2160 }, scaleFactor: 2 }]);
    fake.moveWindow("main", 2000, 300);
    await showThemesWindow();
    // The themes window is 840 physical px wide; the gap is 24.
    expect(fake.windows.get("themes")?.position).toEqual({ x: 2000 - 840 - 24, y: 300 });
  });

  it("makes the window again when it was closed", async () => {
    await ensureThemesWindow();
    fake.windows.delete("themes");
    await showThemesWindow();
    expect(creates()).toHaveLength(2);
    expect(fake.windows.get("themes")?.visible).toBe(true);
  });

  it("does nothing when the window cannot be made", async () => {
    fake.fail("window:create", "no display");
    await showThemesWindow();
    expect(fake.calls.some((call) => call.op === "window:show")).toBe(false);
  });
});
