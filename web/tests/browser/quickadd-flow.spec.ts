import { expect, test, type BrowserContext, type Page } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

const three = {
  workspaces: [
    { name: "Home", todos: [todo(1, "Old")] },
    { name: "Shop", todos: [] },
    { name: "Work", todos: [] },
  ],
  currentWorkspaceIndex: "0",
};

/** The main page and the quick-add page in one context, so the fake shells hear each other's events. */
async function open(context: BrowserContext): Promise<{ main: Page; quick: Page }> {
  const main = await context.newPage();
  await startMain(main, { storage: three });
  await waitShown(main);
  const quick = await context.newPage();
  await quick.goto("/index.html?label=quickadd");
  await expect(quick.getByPlaceholder("Add a todo…")).toBeFocused();
  return { main, quick };
}

const storedTodos = (page: Page, index: number) =>
  page.evaluate(
    (i) => (JSON.parse(localStorage.getItem("workspaces") ?? "[]") as { todos: unknown[] }[])[i]?.todos,
    index,
  );
const quickOps = (page: Page) =>
  page.evaluate(() =>
    (window.__tasklarkFake?.calls ?? []).map((c) => c.op).filter((op) => op.startsWith("window:h")),
  );

test("the shortcut, registered at start, centres, shows and focuses the quick-add window", async ({
  context,
}) => {
  const { main } = await open(context);
  await expect
    .poll(() => main.evaluate(() => [...(window.__tasklarkFake?.shortcuts ?? [])]))
    .toEqual(["Super+Shift+Q"]);
  await main.evaluate(() => window.__tasklarkFake?.pressShortcut("Super+Shift+Q"));
  await expect
    .poll(() =>
      main.evaluate(() =>
        (window.__tasklarkFake?.calls ?? []).filter((c) => c.args.label === "quickadd").map((c) => c.op),
      ),
    )
    .toEqual(["window:center", "window:show", "window:set_focus"]);
});

test("Tab picks the workspace and Enter adds the parsed to-do there, then hides", async ({ context }) => {
  const { main, quick } = await open(context);
  const field = quick.getByPlaceholder("Add a todo…");
  await field.press("Tab");
  await expect(quick.locator(".quickadd-workspace")).toHaveText("Shop");
  await field.fill("Buy milk #shop !!");
  await expect(quick.locator(".quickadd-chips")).toBeVisible();
  await field.press("Enter");
  await expect
    .poll(() => storedTodos(main, 1))
    .toEqual([expect.objectContaining({ text: "Buy milk", tags: ["shop"], priority: 2 })]);
  expect(await storedTodos(main, 0)).toHaveLength(1);
  expect(await quickOps(quick)).toEqual(["window:hide"]);
});

test("Shift+Enter keeps the window open and flashes Added for every to-do", async ({ context }) => {
  const { main, quick } = await open(context);
  const field = quick.getByPlaceholder("Add a todo…");
  await field.fill("one");
  await field.press("Shift+Enter");
  await expect(quick.getByText("Added ✓")).toBeVisible();
  await expect(field).toHaveValue("");
  const first = await quick.getByText("Added ✓").elementHandle();
  await field.fill("two");
  await field.press("Shift+Enter");
  await expect.poll(() => storedTodos(main, 0).then((t) => t?.length)).toBe(3);
  // Rebuilt, so its animation plays again.
  expect(await first?.evaluate((el) => el.isConnected)).toBe(false);
  expect(await quickOps(quick)).toEqual([]);
});

test("Tab wraps both ways; empty text adds nothing; losing focus hides", async ({ context }) => {
  const { main, quick } = await open(context);
  const field = quick.getByPlaceholder("Add a todo…");
  const pill = quick.locator(".quickadd-workspace");
  await field.press("Shift+Tab");
  await expect(pill).toHaveText("Work");
  await field.press("Tab");
  await expect(pill).toHaveText("Home");
  await field.fill("   ");
  await field.press("Enter");
  expect(await quickOps(quick)).toEqual([]);
  expect(await storedTodos(main, 0)).toHaveLength(1);
  await quick.evaluate(() => window.__tasklarkFake?.focusWindow("quickadd", false));
  await expect.poll(() => quickOps(quick)).toEqual(["window:hide"]);
});

test("show all stored as -1 starts on the first workspace; malformed workspaces offer none", async ({
  context,
}) => {
  const quick = await context.newPage();
  await quick.addInitScript(() => {
    localStorage.setItem("workspaces", "{oops");
    localStorage.setItem("currentWorkspaceIndex", "-1");
  });
  await quick.goto("/index.html?label=quickadd");
  await expect(quick.locator(".quickadd-workspace")).toHaveText("No workspace");
  await quick.getByPlaceholder("Add a todo…").fill("x");
  await quick.getByPlaceholder("Add a todo…").press("Enter");
  expect(await quickOps(quick)).toEqual([]);
});

test("the footer's key caps stand apart from their words; screenshot", async ({ page }) => {
  await startMain(page, { storage: three, label: "quickadd", reducedMotion: true });
  await expect(page.getByPlaceholder("Add a todo…")).toBeFocused();
  const gaps = await page.locator(".quickadd-keys").evaluate((row) => {
    const boxes = [...row.children].map((child) => child.getBoundingClientRect());
    return boxes.slice(1).map((box, i) => Math.round(box.left - (boxes[i]?.right ?? 0)));
  });
  expect(gaps).toHaveLength(3);
  for (const gap of gaps) expect(gap).toBeGreaterThanOrEqual(3);
  await page.screenshot({ path: "test-results/quickadd-shots/hints.png" });
});
