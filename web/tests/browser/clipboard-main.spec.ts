import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { armFirstFrameInput, firstFrameInputSent } from "./firstFrame";

const open = (page: Page, query = "") => page.goto(fixture("clipboard-main", query));
const entry = (page: Page, name: string) => page.getByRole("button", { name, exact: true }).click();
const setClipboard = (page: Page, text: string) =>
  page.evaluate((t) => {
    if (window.__tasklarkFake) window.__tasklarkFake.clipboard = t;
  }, text);
const todos = (page: Page) => page.getByTestId("todos").locator("li");
const pasteDialog = (page: Page) => page.getByRole("dialog", { name: "Paste from clipboard" });
const notice = (page: Page) => page.getByRole("alertdialog");
const depths = (page: Page) =>
  pasteDialog(page)
    .locator(".paste-row")
    .evaluateAll((rows) => rows.map((row) => Number(row.getAttribute("data-depth"))));

test.describe("paste", () => {
  for (const [name, clipboard, title] of [
    ["empty clipboard", "  \n\n\t", "Clipboard is empty"],
    ["lone bullets", "-\n•\n  *", "Nothing to import"],
  ] as const) {
    test(`${name} gives "${title}"`, async ({ page }) => {
      await open(page);
      await setClipboard(page, clipboard);
      await entry(page, "Paste");
      await expect(notice(page).getByRole("heading")).toHaveText(title);
      await expect(pasteDialog(page)).toHaveCount(0);
    });
  }

  test('a failed read gives "Clipboard unavailable"', async ({ page }) => {
    await open(page);
    await page.evaluate(() => window.__tasklarkFake?.fail("clipboard:read_text", "no clipboard"));
    await entry(page, "Paste");
    await expect(notice(page).getByRole("heading")).toHaveText("Clipboard unavailable");
    await expect(notice(page)).toContainText("Could not read from clipboard.");
  });

  test("a good paste opens the dialog; confirming appends it, one undo takes it all away", async ({
    page,
  }) => {
    await open(page);
    await setClipboard(page, "- Eggs #shop\n    - Free range\n- Bread !");
    await entry(page, "Paste");
    const dialog = pasteDialog(page);
    await expect(dialog.getByRole("button", { name: "Add 3 todos" })).toBeFocused();
    await expect(dialog.locator(".paste-text")).toHaveText(["Eggs", "Free range", "Bread"]);
    await dialog.getByRole("button", { name: "Add 3 todos" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(todos(page)).toHaveText(["Buy milk", "Water plants", "Eggs", "Bread"]);
    const added = await page.evaluate(() => window.__store?.getState().workspaces[0]?.todos.slice(2));
    expect(added?.[0]).toMatchObject({ text: "Eggs", tags: ["shop"], done: false });
    expect(added?.[0]?.subtodos[0]?.id).toBe((added?.[0]?.id ?? 0) + 1);
    expect(added?.[1]).toMatchObject({ text: "Bread", priority: 1 });
    await entry(page, "Undo");
    await expect(todos(page)).toHaveText(["Buy milk", "Water plants"]);
  });

  test("indent limits, subtree moves and the count label", async ({ page }) => {
    await open(page);
    await setClipboard(page, "a\nb\n  c\nd");
    await entry(page, "Paste");
    const rows = pasteDialog(page).locator(".paste-row");
    const button = (row: number, name: string) => rows.nth(row).getByRole("button", { name });
    await expect(button(0, "Increase indent")).toBeDisabled();
    await expect(button(0, "Decrease indent")).toBeDisabled();
    await expect(button(2, "Increase indent")).toBeDisabled();
    expect(await depths(page)).toEqual([0, 0, 1, 0]);

    await button(1, "Increase indent").click();
    expect(await depths(page)).toEqual([0, 1, 2, 0]);
    await expect(button(1, "Increase indent")).toBeDisabled();
    await button(1, "Decrease indent").click();
    expect(await depths(page)).toEqual([0, 0, 1, 0]);
    await expect(rows.nth(2).locator("[aria-hidden=true]").last()).toHaveText("◦");

    await pasteDialog(page).getByRole("button", { name: "Add 4 todos" }).click();
    const shape = await page.evaluate(() =>
      window.__store
        ?.getState()
        .workspaces[0]?.todos.slice(2)
        .map((t) => [t.text, t.subtodos.map((c) => c.text)]),
    );
    expect(shape).toEqual([
      ["a", []],
      ["b", ["c"]],
      ["d", []],
    ]);
  });

  test('one row says "todo"; Cancel, Escape and the backdrop add nothing', async ({ page }) => {
    await open(page);
    await setClipboard(page, "only one");
    for (const close of ["Cancel", "Escape", "backdrop"]) {
      await entry(page, "Paste");
      await expect(pasteDialog(page).getByRole("button", { name: "Add 1 todo", exact: true })).toBeVisible();
      if (close === "Cancel") await pasteDialog(page).getByRole("button", { name: "Cancel" }).click();
      else if (close === "Escape") await page.keyboard.press("Escape");
      else await page.locator(".backdrop-enter").click({ position: { x: 4, y: 4 } });
      await expect(pasteDialog(page)).toHaveCount(0);
    }
    await expect(todos(page)).toHaveCount(2);
  });

  test("Escape in the frame that first draws the dialog closes it", async ({ page }) => {
    await open(page);
    await setClipboard(page, "only one");
    await armFirstFrameInput(page, ".paste-row", { kind: "key", init: { key: "Escape" } });
    await entry(page, "Paste");
    await firstFrameInputSent(page);
    await expect(pasteDialog(page)).toHaveCount(0);
    await expect(todos(page)).toHaveCount(2);
  });

  test("a paste of thousands of lines draws a screenful; scrolling and Tab reach every line, confirm adds them all", async ({
    page,
  }) => {
    const count = 3000;
    await open(page);
    await setClipboard(page, Array.from({ length: count }, (_, i) => `line ${i}`).join("\n"));
    await entry(page, "Paste");
    const dialog = pasteDialog(page);
    const rows = dialog.locator(".paste-row");
    const box = dialog.getByRole("list");
    await expect(rows.first().locator(".paste-text")).toHaveText("line 0");
    expect(await rows.count()).toBeLessThan(100);
    await expect(rows.first()).toHaveAttribute("aria-setsize", String(count));
    await expect(dialog.getByRole("button", { name: `Add ${count} todos` })).toBeInViewport();

    // Tab walks on from row to row beyond the rows first drawn.
    await rows.nth(1).getByRole("button", { name: "Increase indent" }).focus();
    for (let i = 0; i < 120; i++) await page.keyboard.press("Tab");
    await expect(page.locator(":focus")).toHaveAttribute("data-index", "121");
    await expect(dialog.locator(".paste-row:focus-within .paste-text")).toHaveText("line 121");

    // Its end shows the last line, whose buttons work like any other row's; the focused row went, and
    // the dialog holds the focus.
    await box.evaluate((element) => (element.scrollTop = element.scrollHeight));
    await expect(dialog).toBeFocused();
    const last = rows.filter({ hasText: `line ${count - 1}` });
    await expect(last).toBeInViewport();
    await last.getByRole("button", { name: "Increase indent" }).click();
    await expect(last).toHaveAttribute("data-depth", "1");
    await box.evaluate((element) => (element.scrollTop = 0));
    await expect(rows.first().locator(".paste-text")).toHaveText("line 0");
    await expect(rows.first()).toBeInViewport();

    await dialog.getByRole("button", { name: `Add ${count} todos` }).click();
    await expect(dialog).toHaveCount(0);
    const added = await page.evaluate(() => window.__store?.getState().workspaces[0]?.todos.slice(2) ?? []);
    expect(added).toHaveLength(count - 1);
    expect(added.map((t) => t.text)).toEqual(Array.from({ length: count - 1 }, (_, i) => `line ${i}`));
    expect(added.at(-1)?.subtodos.map((t) => t.text)).toEqual([`line ${count - 1}`]);
    const first = added[0]?.id ?? 0;
    expect(added.map((t) => t.id)).toEqual(added.map((_, i) => first + i));
    expect(added.at(-1)?.subtodos[0]?.id).toBe(first + count - 1);
  });

  test("confirming in Show all tells the user nothing was added", async ({ page }) => {
    await open(page, "all=1");
    await setClipboard(page, "x");
    await entry(page, "Paste");
    await pasteDialog(page).getByRole("button", { name: "Add 1 todo" }).click();
    await expect(pasteDialog(page)).toHaveCount(0);
    await expect(notice(page).getByRole("heading")).toHaveText("Pick a workspace first");
    const total = await page.evaluate(() =>
      window.__store?.getState().workspaces.reduce((n, w) => n + w.todos.length, 0),
    );
    expect(total).toBe(3);
  });
});

test.describe("copy", () => {
  test("writes the current workspace under its name, done to-dos too", async ({ page }) => {
    await open(page);
    await entry(page, "Copy");
    await expect
      .poll(() => page.evaluate(() => window.__tasklarkFake?.clipboard))
      .toBe("Home:\n- Buy milk #shop !!\n- Water plants\n");
  });

  test("a failed write raises its notice", async ({ page }) => {
    await open(page);
    await page.evaluate(() => window.__tasklarkFake?.fail("clipboard:write_text", "busy"));
    await entry(page, "Copy");
    await expect(notice(page).getByRole("heading")).toHaveText("Failed to copy todos");
  });
});

test.describe("export", () => {
  const files = (page: Page) =>
    page.evaluate(() => [...(window.__tasklarkFake?.files ?? new Map()).entries()]);

  test("cancelled writes nothing; a chosen path gets the exact text without sharing", async ({ page }) => {
    await open(page);
    await entry(page, "Export");
    await expect
      .poll(() => page.evaluate(() => window.__tasklarkFake?.calls.some((c) => c.op === "dialog:save")))
      .toBe(true);
    const save = await page.evaluate(
      () => window.__tasklarkFake?.calls.find((c) => c.op === "dialog:save")?.args,
    );
    expect(save).toEqual({
      title: "Export todos",
      defaultPath: "tasklark-export.json",
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    expect(await files(page)).toEqual([]);

    await page.evaluate(() => {
      if (window.__tasklarkFake) window.__tasklarkFake.saveDialogAnswer = "/home/me/out.json";
    });
    await entry(page, "Export");
    await expect.poll(() => files(page)).toHaveLength(1);
    const [[path, text] = []] = await files(page);
    expect(path).toBe("/home/me/out.json");
    expect(text).toBe(
      JSON.stringify(
        [
          {
            name: "Home",
            todos: [
              { id: 1, text: "Buy milk", done: false, subtodos: [], tags: ["shop"], priority: 2 },
              { id: 2, text: "Water plants", done: true, subtodos: [] },
            ],
          },
          { name: "Team", todos: [{ id: 3, text: "Plan", done: false, subtodos: [] }] },
        ],
        null,
        2,
      ),
    );
  });

  test("a failed write is logged and shows nothing", async ({ page }) => {
    await open(page);
    const logged: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error" && !message.text().startsWith("Failed to load resource"))
        logged.push(message.text());
    });
    await page.evaluate(() => {
      const fake = window.__tasklarkFake;
      if (!fake) return;
      fake.saveDialogAnswer = "/etc/out.json";
      fake.fail("fs:write_text_file", "path /etc/out.json is outside the allowed paths");
    });
    await entry(page, "Export");
    await expect
      .poll(() => logged)
      .toEqual(["Export failed: path /etc/out.json is outside the allowed paths"]);
    await expect(notice(page)).toHaveCount(0);
  });
});

test.describe("import", () => {
  const choose = async (page: Page, name: string, content: string) => {
    const chooser = page.waitForEvent("filechooser");
    await entry(page, "Import");
    await (await chooser).setFiles({ name, mimeType: "application/json", buffer: Buffer.from(content) });
  };

  test("the same invalid file chosen twice is reported twice", async ({ page }) => {
    await open(page);
    for (let round = 0; round < 2; round++) {
      await choose(page, "bad.json", '[{"todos":[]}]');
      await expect(notice(page).getByRole("heading")).toHaveText("Invalid file");
      await notice(page).getByRole("button", { name: "OK" }).click();
      await expect(notice(page)).toHaveCount(0);
    }
  });

  test('a file that is not JSON gives "Import failed"', async ({ page }) => {
    await open(page);
    await choose(page, "x.json", "{ not json");
    await expect(notice(page).getByRole("heading")).toHaveText("Import failed");
  });

  test("a valid file asks, Cancel keeps the data, Replace swaps it mended", async ({ page }) => {
    await open(page);
    const file = JSON.stringify([
      {
        name: "Imported",
        todos: [{ id: 7, text: "Née café ☕", done: false, recur: "sometimes" }],
        color: "red;x",
      },
    ]);
    await choose(page, "good.json", file);
    await expect(notice(page)).toContainText("Replace all current data with 1 workspace(s) from the file?");
    await notice(page).getByRole("button", { name: "Cancel" }).click();
    await expect(todos(page)).toHaveText(["Buy milk", "Water plants"]);

    await choose(page, "good.json", file);
    await notice(page).getByRole("button", { name: "Replace" }).click();
    await expect(todos(page)).toHaveText(["Née café ☕"]);
    const list = await page.evaluate(() => window.__store?.getState().workspaces);
    expect(list).toEqual([
      { name: "Imported", todos: [{ id: 7, text: "Née café ☕", done: false, subtodos: [] }] },
    ]);
  });
});
