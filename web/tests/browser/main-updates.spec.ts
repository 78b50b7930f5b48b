import { expect, test, type Page } from "@playwright/test";
import { armFirstFrameInput, firstFrameInputSent } from "./firstFrame";
import { shellLog, startMain, todo, waitShown } from "./main-helpers";

// The fake shell's release notes, newest first (src/shell/fakeCommands.ts).
const ALL_VERSIONS = ["v0.83", "v0.82", "v0.81", "v0.80", "v0.53", "v0.44", "v0.16", "v0.11", "v0.1"];
const WITH_TODOS = { workspaces: [{ name: "Home", todos: [todo(1, "Alpha")] }] };

const answer = (page: Page, name: string, value: unknown) =>
  page.evaluate(([name, value]) => window.__tasklarkFake?.answerCommand(name, value), [name, value] as const);
const fail = (page: Page, name: string, text: string) =>
  page.evaluate(([name, text]) => window.__tasklarkFake?.failCommand(name, text), [name, text] as const);
const calls = (page: Page, name: string) =>
  page.evaluate((name) => window.__tasklarkFake?.commandCalls(name) ?? [], name);
const raise = (page: Page, name: string) => page.evaluate((name) => window.__tasklarkFake?.raise(name), name);

/** Chooses an entry of the title bar's native menu. */
async function titleBarMenu(page: Page, entry: string): Promise<void> {
  await page.evaluate((entry) => window.__tasklarkFake?.chooseMenu([entry]), entry);
  await page.getByTestId("title-bar").click({ button: "right", position: { x: 200, y: 15 } });
}

const pill = (page: Page) => page.getByTitle("Update application");
const dialog = (page: Page) => page.getByRole("dialog");
const versionsShown = (page: Page) => page.locator("[data-testid=changelog-list] li > span:first-child");
const footerButton = (page: Page) => dialog(page).locator("button").last();
const mainSize = (page: Page) => page.evaluate(() => window.__tasklarkFake?.windows.get("main")?.size);

test.describe("the update check", () => {
  test("runs at start after the autostart report, shows the pill and tells the tray", async ({ page }) => {
    await startMain(page, { commands: { check_for_updates: true } });
    await expect(pill(page)).toBeVisible();
    await expect(pill(page)).toHaveText("Update");
    await expect.poll(() => calls(page, "set_tray_update_state")).toEqual([{ hasUpdate: true }]);
    const log = await shellLog(page);
    expect(log.slice(log.indexOf("autostart:is_enabled"))).toEqual([
      "autostart:is_enabled",
      'set_tray_autostart_state {"enabled":false}',
      "check_for_updates {}",
      'set_tray_update_state {"hasUpdate":true}',
    ]);
  });

  test("'Check for updates' replaces the answer; a failed check leaves the pill and the tray as they were", async ({
    page,
  }) => {
    await startMain(page);
    await expect.poll(() => calls(page, "set_tray_update_state")).toEqual([{ hasUpdate: false }]);
    await expect(pill(page)).toHaveCount(0);

    await answer(page, "check_for_updates", true);
    await titleBarMenu(page, "Check for updates");
    await expect(pill(page)).toBeVisible();

    await fail(page, "check_for_updates", "error sending request");
    await titleBarMenu(page, "Check for updates");
    await expect.poll(async () => (await calls(page, "check_for_updates")).length).toBe(3);
    await answer(page, "check_for_updates", false);
    await titleBarMenu(page, "Check for updates");
    await expect(pill(page)).toHaveCount(0);
    // The failed third check reported nothing between the second's true and the fourth's false.
    expect(await calls(page, "set_tray_update_state")).toEqual([
      { hasUpdate: false },
      { hasUpdate: true },
      { hasUpdate: false },
    ]);
  });

  test("repeats every 10 minutes", async ({ page }) => {
    await page.clock.install();
    await startMain(page);
    await expect.poll(() => calls(page, "set_tray_update_state")).toEqual([{ hasUpdate: false }]);
    await answer(page, "check_for_updates", true);
    await page.clock.fastForward("09:59");
    expect(await calls(page, "check_for_updates")).toHaveLength(1);
    await page.clock.fastForward("00:01");
    await expect(pill(page)).toBeVisible();
    expect(await calls(page, "check_for_updates")).toHaveLength(2);
  });

  test("'Update application' in the title-bar menu is enabled by an available update and starts it", async ({
    page,
  }) => {
    await startMain(page, { commands: { check_for_updates: true } });
    await expect(pill(page)).toBeVisible();
    // The fake chooses enabled entries only.
    await titleBarMenu(page, "Update application");
    await expect.poll(async () => (await calls(page, "perform_update")).length).toBe(1);
  });
});

test.describe("the Update pill", () => {
  test("starts the update without dragging or collapsing the window", async ({ page }) => {
    await startMain(page, { storage: WITH_TODOS, commands: { check_for_updates: true } });
    await pill(page).click();
    await expect.poll(async () => (await calls(page, "perform_update")).length).toBe(1);
    await pill(page).dblclick();
    await expect.poll(async () => (await calls(page, "perform_update")).length).toBe(3);
    await expect(page.locator("#todo-list")).toBeVisible();
    expect(await shellLog(page)).not.toContain("window:start_dragging");
  });

  test("a failed update says why in a notice and on the console, and the pill stays", async ({ page }) => {
    const messages: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error" && message.text().startsWith("Update")) messages.push(message.text());
    });
    await startMain(page, { commands: { check_for_updates: true } });
    const why =
      "the new version cannot start here: tasklark: error while loading shared libraries: libgone.so.1: cannot open shared object file: No such file or directory";
    await fail(page, "perform_update", why);
    await pill(page).click();
    const notice = page.getByRole("alertdialog", { name: "Update failed" });
    await expect(notice).toContainText(why);
    await expect.poll(() => messages).toEqual([`Update failed: ${why}`]);
    await notice.getByRole("button", { name: "OK" }).click();
    await expect(notice).toBeHidden();
    await expect(pill(page)).toBeVisible();
  });

  test("is amber with a black dot and label, and is not drawn in the collapsed pill", async ({ page }) => {
    await startMain(page, { commands: { check_for_updates: true } });
    await expect(pill(page)).toBeVisible();
    const look = await pill(page).evaluate((button) => {
      const dot = getComputedStyle(button.querySelector(".update-dot") as Element);
      const style = getComputedStyle(button);
      return [style.backgroundColor, style.color, style.height, dot.backgroundColor, dot.width];
    });
    expect(look).toEqual(["rgb(251, 191, 36)", "rgb(0, 0, 0)", "20px", "oklab(0 0 0 / 0.7)", "6px"]);
    await titleBarMenu(page, "Collapse");
    await expect(page.locator("#todo-list")).toHaveCount(0);
    await expect(pill(page)).toHaveCount(0);
  });
});

test.describe("the tray events", () => {
  test("check for updates and start the update", async ({ page }) => {
    await startMain(page);
    await expect.poll(() => calls(page, "set_tray_update_state")).toHaveLength(1);
    await answer(page, "check_for_updates", true);
    await raise(page, "tray-check-updates");
    await expect(pill(page)).toBeVisible();
    await expect
      .poll(() => calls(page, "set_tray_update_state"))
      .toEqual([{ hasUpdate: false }, { hasUpdate: true }]);
    await raise(page, "tray-perform-update");
    await expect.poll(async () => (await calls(page, "perform_update")).length).toBe(1);
  });

  test("the changelog expands a collapsed window first and shows every entry", async ({ page }) => {
    await startMain(page, {
      storage: { collapsed: true, windowState: { x: 1000, y: 300, width: 400, height: 500 } },
    });
    await waitShown(page);
    await expect(page.locator("#todo-list")).toHaveCount(0);
    await raise(page, "tray-show-changelog");
    await expect(dialog(page)).toHaveAccessibleName("Changelog");
    await expect(versionsShown(page)).toHaveText(ALL_VERSIONS);
    await expect(page.locator("#todo-list")).toBeVisible();
    expect(await mainSize(page)).toEqual({ width: 400, height: 500 });
  });
});

test.describe("the changelog dialog", () => {
  test("'What's new' after an update lists the newer versions, the newest highlighted", async ({ page }) => {
    await startMain(page, { commands: { get_show_changelog_flag: "0.80.0" } });
    await expect(dialog(page)).toHaveAccessibleName("What's new");
    await expect(versionsShown(page)).toHaveText(["v0.83", "v0.82", "v0.81"]);
    await expect(footerButton(page)).toHaveText("Got it");
    await expect(footerButton(page)).toBeFocused();
    const rows = page.locator("[data-testid=changelog-list] li");
    const look = (index: number) =>
      rows.nth(index).evaluate((row) => {
        const [label, notes] = [...row.children].map((child) => getComputedStyle(child).color);
        return { background: getComputedStyle(row).backgroundColor, label, notes };
      });
    // The star tile is drawn in the accent colour.
    const accent = await dialog(page)
      .locator("svg")
      .first()
      .evaluate((icon) => getComputedStyle(icon).color);
    const [first, second] = [await look(0), await look(1)];
    expect(first.background).not.toBe("rgba(0, 0, 0, 0)");
    expect(second.background).toBe("rgba(0, 0, 0, 0)");
    expect([first.label, second.label].map((c) => c === accent)).toEqual([true, false]);
    expect(first.notes).not.toBe(second.notes);

    // The tray's changelog keeps a "What's new" that is open; closing clears the since-version.
    await raise(page, "tray-show-changelog");
    await expect(dialog(page)).toHaveAccessibleName("What's new");
    await footerButton(page).click();
    await expect(dialog(page)).toHaveCount(0);
    await titleBarMenu(page, "Changelog");
    await expect(dialog(page)).toHaveAccessibleName("Changelog");
    await expect(versionsShown(page)).toHaveText(ALL_VERSIONS);
    await expect(footerButton(page)).toHaveText("Close");
  });

  for (const [flag, shown] of [
    ["0.83.0", "No new changes."],
    ["0.x", "No new changes."],
    ["1", ALL_VERSIONS],
  ] as const) {
    test(`'What's new' since ${flag} shows ${typeof shown === "string" ? shown : "every entry"}`, async ({
      page,
    }) => {
      await startMain(page, { commands: { get_show_changelog_flag: flag } });
      await expect(dialog(page)).toHaveAccessibleName("What's new");
      if (typeof shown === "string") {
        await expect(page.getByTestId("changelog-list")).toHaveText(shown);
        await expect(versionsShown(page)).toHaveCount(0);
      } else {
        await expect(versionsShown(page)).toHaveText(shown);
      }
    });
  }

  for (const [what, setup, text] of [
    [
      "a failed call",
      (page: Page) => fail(page, "get_versions_json", "poisoned lock"),
      "Could not load changelog.",
    ],
    [
      "an answer that is not JSON",
      (page: Page) => answer(page, "get_versions_json", "[{"),
      "Could not load changelog.",
    ],
    [
      "an answer that is not a list",
      (page: Page) => answer(page, "get_versions_json", "{}"),
      "Could not load changelog.",
    ],
  ] as const) {
    test(`shows '${text}' for ${what}`, async ({ page }) => {
      await startMain(page);
      await waitShown(page);
      await setup(page);
      await titleBarMenu(page, "Changelog");
      await expect(dialog(page)).toHaveAccessibleName("Changelog");
      await expect(page.getByTestId("changelog-list")).toHaveText(text);
    });
  }

  test("shows 'Loading…' until the notes arrive", async ({ page }) => {
    await startMain(page, { hanging: ["get_versions_json"] });
    await waitShown(page);
    await titleBarMenu(page, "Changelog");
    await expect(page.getByTestId("changelog-list")).toHaveText("Loading…");
  });

  for (const [how, close] of [
    ["the X button", (page: Page) => dialog(page).getByTitle("Close").click()],
    ["the footer button", (page: Page) => footerButton(page).click()],
    ["Escape", (page: Page) => page.keyboard.press("Escape")],
    [
      "a click on the backdrop",
      (page: Page) => page.getByTestId("changelog-backdrop").click({ position: { x: 4, y: 4 } }),
    ],
  ] as const) {
    test(`closes through ${how}`, async ({ page }) => {
      await startMain(page);
      await waitShown(page);
      await titleBarMenu(page, "Changelog");
      await expect(versionsShown(page)).toHaveCount(ALL_VERSIONS.length);
      // A click on the card itself keeps it open.
      await dialog(page).click({ position: { x: 30, y: 10 } });
      await expect(dialog(page)).toBeVisible();
      await close(page);
      await expect(dialog(page)).toHaveCount(0);
    });
  }

  test("an Escape in the frame that first draws the dialog closes it", async ({ page }) => {
    await startMain(page);
    await waitShown(page);
    await armFirstFrameInput(page, "[aria-labelledby=changelog-title]", {
      kind: "key",
      init: { key: "Escape", code: "Escape" },
    });
    await titleBarMenu(page, "Changelog");
    await firstFrameInputSent(page);
    await expect(dialog(page)).toHaveCount(0);
  });

  test("the title-bar menu's Changelog expands a collapsed window; window keys wait while it is open", async ({
    page,
  }) => {
    await startMain(page, {
      storage: { collapsed: true, windowState: { x: 1000, y: 300, width: 400, height: 500 } },
    });
    await waitShown(page);
    await titleBarMenu(page, "Changelog");
    await expect(dialog(page)).toHaveAccessibleName("Changelog");
    await expect(page.locator("#todo-list")).toBeVisible();
    expect(await mainSize(page)).toEqual({ width: 400, height: 500 });
    await page.keyboard.press("Control+f");
    await expect(dialog(page)).toBeVisible();
    await expect(page.getByPlaceholder("Search todos, #tags, !!, @daily")).toHaveCount(0);
  });
});
