import { describe, expect, it, vi } from "vitest";
import { attachTransport, currentWindow } from "../../shell";
import { createFakeShell, type FakeShell } from "../../shell/fake";
import { createMemoryStorage } from "../../store";
import { MainWindow } from "./MainWindow";
import { createSecondaryWindows } from "./secondaryWindows";

// Whether the main window was shown is known once per page, so this file holds one start.

const hooks = { openWhatsNew: () => {}, runUpdateCheck: () => Promise.resolve() };
const created = (fake: FakeShell) =>
  fake.calls
    .filter((c) => c.op === "window:create")
    .map((c) => c.args.options as { label: string; visible: boolean })
    .map((o) => `${o.label} visible=${String(o.visible)}`)
    .sort();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the secondary windows", () => {
  it("are created hidden once the main window is shown and focused, not before", async () => {
    const { fake, transport } = createFakeShell({ label: "main" });
    attachTransport(transport);
    const win = new MainWindow(currentWindow(), createMemoryStorage([]));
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
    await vi.waitFor(() =>
      expect(created(fake)).toEqual([
        "quickadd visible=false",
        "shortcuts visible=false",
        "themes visible=false",
      ]),
    );
    win.dispose();
  });
});
