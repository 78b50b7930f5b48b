import { expect, test, type Page } from "@playwright/test";
import { monitor, shellLog, startMain, stored, todo, waitShown } from "./main-helpers";

const mainWindow = (page: Page) =>
  page.evaluate(() => {
    const win = window.__tasklarkFake?.windows.get("main");
    return win
      ? { position: win.position, size: win.size, visible: win.visible, onTop: win.alwaysOnTop }
      : null;
  });

/** Makes the fake report the page's own moves and resizes, as the desktop shell does. */
const reportOwnMoves = (page: Page) =>
  page.evaluate(() => {
    const fake = window.__tasklarkFake;
    if (!fake) return;
    fake.answer("window:set_position", (args) => fake.moveWindow("main", Number(args.x), Number(args.y)));
    fake.answer("window:set_size", (args) =>
      fake.resizeWindow("main", Number(args.width), Number(args.height)),
    );
  });

const moveByUser = (page: Page, x: number, y: number) =>
  page.evaluate(([x, y]) => window.__tasklarkFake?.moveWindow("main", x, y), [x, y] as const);

test("a first start goes to the default place, pinned and expanded, and stores nothing until a move", async ({
  page,
}) => {
  await startMain(page);
  await waitShown(page);
  // The update check is the start's last step.
  await expect
    .poll(async () => (await shellLog(page)).at(-1))
    .toBe('set_tray_update_state {"hasUpdate":false}');
  // The account question is the sync hook's and the desktop's limits the view's, asked whenever the
  // view has drawn.
  const log = (await shellLog(page)).filter(
    (line) => !line.startsWith("auth_account") && !line.startsWith("get_desktop_limits"),
  );
  expect(log.slice(log.indexOf("window:primary_monitor"))).toEqual([
    "window:primary_monitor",
    'window:set_position {"unit":"logical","x":1500,"y":540}',
    'window:set_always_on_top {"value":true}',
    'set_tray_pin_state {"isPinned":true}',
    'set_tray_collapse_text {"isCollapsed":false}',
    'set_skip_taskbar {"skip":false}',
    "window:show",
    "window:set_focus",
    "autostart:is_enabled",
    'set_tray_autostart_state {"enabled":false}',
    "check_for_updates {}",
    'set_tray_update_state {"hasUpdate":false}',
  ]);
  expect(await mainWindow(page)).toMatchObject({ position: { x: 1500, y: 540 }, onTop: true });
  expect(await stored(page, "windowState")).toBeNull();
  await moveByUser(page, 1200, 400);
  await expect.poll(() => stored(page, "windowState")).toEqual({ x: 1200, y: 400 });
});

test("an off-screen saved place moves to the default place of a scaled primary and resets storage", async ({
  page,
}) => {
  await startMain(page, {
    storage: { windowState: { x: 5000, y: 5000, width: 350, height: 450 } },
    config: { monitors: [monitor(0, 0, 2880, 1620, 1.5)], primary: 0 },
  });
  await waitShown(page);
  expect(await stored(page, "windowState")).toEqual({ x: 1500, y: 540, width: 400, height: 500 });
  expect(await stored(page, "collapsed")).toBe(false);
  // Logical 1500 at scale 1.5.
  expect((await mainWindow(page))?.position).toEqual({ x: 2250, y: 810 });
});

test("collapsed with What's new due starts expanded and leaves the stored collapse", async ({ page }) => {
  await startMain(page, {
    storage: { collapsed: true, windowState: { x: 100, y: 100, width: 400, height: 500 } },
    commands: { get_show_changelog_flag: "0.82.0" },
  });
  await waitShown(page);
  await expect(page.locator("#todo-list")).toBeVisible();
  expect(await page.evaluate(() => window.__tasklarkFake?.commandCalls("set_skip_taskbar"))).toEqual([
    { skip: false },
  ]);
  expect(await stored(page, "collapsed")).toBe(true);
});

test("pinned false is set and reported before the window is shown", async ({ page }) => {
  await startMain(page, { storage: { pinned: false } });
  await waitShown(page);
  const log = await shellLog(page);
  const report = log.indexOf('set_tray_pin_state {"isPinned":false}');
  expect(report).toBeGreaterThan(log.indexOf('window:set_always_on_top {"value":false}'));
  expect(report).toBeLessThan(log.indexOf("window:show"));
  await expect(page.getByTitle("Pin to top")).toHaveAttribute("aria-pressed", "false");
});

for (const [share, pillX] of [
  [0.1, 1500],
  [0.5, 1669],
  [0.9, 1838],
] as const) {
  test(`a double-click at ${share * 100} % of the title bar collapses around that point and expands back`, async ({
    page,
  }) => {
    await startMain(page, { storage: { workspaces: [{ name: "Home", todos: [todo(1, "Alpha")] }] } });
    await waitShown(page);
    await reportOwnMoves(page);
    const bar = page.getByTestId("title-bar");
    await bar.dblclick({ position: { x: 400 * share, y: 15 } });
    await expect
      .poll(() => mainWindow(page))
      .toMatchObject({ position: { x: pillX, y: 540 }, size: { width: 62, height: 30 } });
    await expect(page.locator("#todo-list")).toHaveCount(0);
    expect(await stored(page, "windowState")).toEqual({
      originalWidth: 400,
      originalHeight: 500,
      originalX: 1500,
      originalY: 540,
      collapseRelativeX: share,
    });
    // The pill is 62 px wide now; a double-click anywhere on it expands by the stored anchor.
    await page.setViewportSize({ width: 62, height: 30 });
    await bar.dblclick({ position: { x: 50, y: 15 } });
    await page.setViewportSize({ width: 400, height: 500 });
    await expect
      .poll(() => mainWindow(page))
      .toMatchObject({ position: { x: 1500, y: 540 }, size: { width: 400, height: 500 } });
    await expect(page.locator("#todo-list")).toBeVisible();
    expect(
      await page.evaluate(() => window.__tasklarkFake?.commandCalls("set_skip_taskbar").slice(-2)),
    ).toEqual([{ skip: true }, { skip: false }]);
  });
}

test("a double-click on the pin button neither collapses nor drags", async ({ page }) => {
  await startMain(page);
  await waitShown(page);
  await page.getByTitle("Unpin from top").dblclick();
  await expect(page.locator("#todo-list")).toBeVisible();
  expect(await shellLog(page)).not.toContain("window:start_dragging");
});

test("the collapse's own moves and the pill's size are not stored; a drag of the pill is not either", async ({
  page,
}) => {
  await startMain(page, { storage: { windowState: { x: 1000, y: 300, width: 400, height: 500 } } });
  await waitShown(page);
  await reportOwnMoves(page);
  await page.getByTestId("title-bar").dblclick({ position: { x: 200, y: 15 } });
  await expect.poll(() => mainWindow(page)).toMatchObject({ position: { x: 1169, y: 300 } });
  await moveByUser(page, 700, 200);
  await page.waitForTimeout(50);
  expect(await stored(page, "windowState")).toMatchObject({ x: 1000, y: 300, width: 400, height: 500 });
});

test("a tray reset of a collapsed window leaves it expanded, in the taskbar, at the host's place", async ({
  page,
}) => {
  await startMain(page, {
    storage: {
      collapsed: true,
      windowState: { x: 100, y: 100, width: 300, height: 300, collapseRelativeX: 0.5 },
    },
  });
  await waitShown(page);
  await expect(page.locator("#todo-list")).toHaveCount(0);
  await page.evaluate(() => {
    const fake = window.__tasklarkFake;
    const win = fake?.windows.get("main");
    if (!fake || !win) return;
    // What the host does before it sends the event.
    win.position = { x: 1500, y: 540 };
    win.size = { width: 400, height: 500 };
    fake.raise("tray-reset-position");
  });
  await expect(page.locator("#todo-list")).toBeVisible();
  await expect.poll(() => stored(page, "windowState")).toEqual({ x: 1500, y: 540, width: 400, height: 500 });
  expect(await stored(page, "collapsed")).toBe(false);
  expect(await page.evaluate(() => window.__tasklarkFake?.commandCalls("set_skip_taskbar").at(-1))).toEqual({
    skip: false,
  });
});

test("the tray events pin, collapse and blink the window", async ({ page }) => {
  await startMain(page);
  await waitShown(page);
  const raise = (name: string) => page.evaluate((name) => window.__tasklarkFake?.raise(name), name);
  await raise("tray-toggle-pin");
  await expect.poll(() => mainWindow(page)).toMatchObject({ onTop: false });
  expect(await stored(page, "pinned")).toBe(false);
  await raise("tray-blink");
  await expect(page.locator(".border-blink-overlay")).toHaveCount(1);
  await raise("tray-toggle-collapse");
  await expect(page.locator("#todo-list")).toHaveCount(0);
  await raise("tray-blink");
  await expect(page.locator(".bg-blink-overlay")).toHaveCount(1);
  await expect(page.locator(".border-blink-overlay")).toHaveCount(0);
  await raise("tray-toggle-autostart");
  await expect.poll(() => page.evaluate(() => window.__tasklarkFake?.autostart)).toBe(true);
});

test("the title-bar menu is built from the current state and its entries act", async ({ page }) => {
  await startMain(page);
  await waitShown(page);
  await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Collapse"]));
  await page.getByTestId("title-bar").click({ button: "right", position: { x: 200, y: 15 } });
  await expect(page.locator("#todo-list")).toHaveCount(0);
  const menu = await page.evaluate(() =>
    window.__tasklarkFake?.menus[0]?.map((item) =>
      item.kind === "separator"
        ? "—"
        : `${item.text}${item.kind === "check" && item.checked ? " ✓" : ""}${item.enabled ? "" : " (off)"}`,
    ),
  );
  expect(menu).toEqual([
    "Hide",
    "Pin to top ✓",
    "Collapse",
    "Reset window position",
    "—",
    "Check for updates",
    "Update application (off)",
    "Changelog",
    "—",
    "Autostart",
    "—",
    "Exit",
  ]);
  await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Exit"]));
  await page.getByTestId("title-bar").click({ button: "right" });
  await expect.poll(() => page.evaluate(() => window.__tasklarkFake?.exitCode)).toBe(0);
});
