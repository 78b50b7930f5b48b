import { describe, expect, it, vi } from "vitest";
import type { FakeShell } from "../../shell/fake";

// Whether the main window was shown is known once per page: each case loads the modules afresh.
async function freshPage() {
  vi.resetModules();
  const shell = await import("../../shell");
  const { createFakeShell } = await import("../../shell/fake");
  const { createMemoryStorage } = await import("../../store");
  const { MainWindow } = await import("./MainWindow");
  const { createSecondaryWindows } = await import("./secondaryWindows");
  const { fake, transport } = createFakeShell({ label: "main" });
  shell.attachTransport(transport);
  const win = new MainWindow(shell.currentWindow(), createMemoryStorage([]));
  return { fake, win, createSecondaryWindows };
}

const hooks = { openWhatsNew: () => {}, runUpdateCheck: () => Promise.resolve() };
const created = (fake: FakeShell) =>
  fake.calls
    .filter((c) => c.op === "window:create")
    .map((c) => c.args.options as { label: string; visible: boolean })
    .map((o) => `${o.label} visible=${String(o.visible)}`)
    .sort();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const ALL_HIDDEN = ["quickadd visible=false", "shortcuts visible=false", "themes visible=false"];

describe("the secondary windows", () => {
  it("are created hidden once the main window is shown and focused, not before", async () => {
    const { fake, win, createSecondaryWindows } = await freshPage();
    let focus: (() => void) | undefined;
    fake.answer("window:set_focus", () => new Promise<void>((resolve) => (focus = resolve)));
    createSecondaryWindows();
    const started = win.start(hooks);
    await vi.waitFor(() => expect(focus).toBeDefined());
    await settle();
    expect(fake.calls.map((c) => c.op)).toContain("window:show");
    expect(created(fake)).toEqual([]);

    focus?.();
    await started;
    await vi.waitFor(() => expect(created(fake)).toEqual(ALL_HIDDEN));
    win.dispose();
  });
});
