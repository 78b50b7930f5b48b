import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { fixture } from "./fixtures";

const menu = (page: Page) => page.getByRole("menu", { name: "More options" });
const open = (page: Page) => page.locator("#ellipsis-menu-btn").click();
const row = (page: Page, label: string) => menu(page).getByRole("menuitemcheckbox", { name: label });
const item = (page: Page, label: string) => menu(page).getByRole("menuitem", { name: label });

test("the setting switches keep the menu open, write at once and survive a reload", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  await open(page);
  await expect(row(page, "Celebrations")).toHaveAttribute("aria-checked", "true");
  await expect(row(page, "Multiline todos")).toHaveAttribute("aria-checked", "false");
  await row(page, "Celebrations").click();
  await row(page, "Multiline todos").click();
  await row(page, "Remove empty todos").click();
  await row(page, "Move completed to bottom").click();
  await expect(menu(page)).toBeVisible();
  await expect(row(page, "Celebrations")).toHaveAttribute("aria-checked", "false");
  await expect(row(page, "Celebrations").locator(".switch")).not.toHaveClass(/is-on/);
  expect(
    await page.evaluate(() =>
      ["celebrations", "multilineTodos", "removeEmptyTodos", "moveCompletedToBottom"].map((key) =>
        localStorage.getItem(key),
      ),
    ),
  ).toEqual(["false", "true", "false", "false"]);

  await page.reload();
  await open(page);
  await expect(row(page, "Celebrations")).toHaveAttribute("aria-checked", "false");
  await expect(row(page, "Multiline todos")).toHaveAttribute("aria-checked", "true");
  await expect(row(page, "Multiline todos").locator(".switch")).toHaveClass(/is-on/);
  await expect(row(page, "Remove empty todos")).toHaveAttribute("aria-checked", "false");
  await expect(row(page, "Move completed to bottom")).toHaveAttribute("aria-checked", "false");
});

test("a stored setting that is not a boolean reads as its default", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  await page.evaluate(() => {
    localStorage.setItem("celebrations", "nope");
    localStorage.setItem("multilineTodos", "1");
  });
  await page.reload();
  await open(page);
  await expect(row(page, "Celebrations")).toHaveAttribute("aria-checked", "true");
  await expect(row(page, "Multiline todos")).toHaveAttribute("aria-checked", "false");
});

test("Edit mode and Show all close the menu; Show all only switches on", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  await open(page);
  await row(page, "Edit mode").click();
  await expect(menu(page)).toHaveCount(0);
  await open(page);
  await expect(row(page, "Edit mode")).toHaveAttribute("aria-checked", "true");
  await expect(row(page, "Edit mode")).toContainText("Ctrl+E");
  await row(page, "Show all todos").click();
  await expect(menu(page)).toHaveCount(0);
  await expect(page.locator("output")).toHaveText("all");
  await open(page);
  await expect(row(page, "Show all todos")).toHaveAttribute("aria-checked", "true");
  await row(page, "Show all todos").click();
  await expect(page.locator("output")).toHaveText("all");
});

test("every other entry closes the menu before its action", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  for (const [label, call] of [
    ["Theme", "themes"],
    ["Copy to clipboard", "copy"],
    ["Paste from clipboard", "paste"],
    ["Export todos", "export"],
    ["Import todos", "import"],
    ["Sign in to share", "sign in"],
    ["Quick add shortcut", "shortcut"],
    ["Keyboard shortcuts", "shortcuts"],
  ] as const) {
    await open(page);
    await item(page, label).click();
    await expect(menu(page), label).toHaveCount(0);
    expect(await page.evaluate(() => window.__calls?.at(-1))).toBe(call);
  }
});

test("the hints at the right: theme name, shortcut display form, F1", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  await open(page);
  await expect(item(page, "Theme")).toContainText("Tasklark");
  await expect(item(page, "Quick add shortcut")).toContainText("Super+Shift+Q");
  await expect(item(page, "Keyboard shortcuts")).toContainText("F1");
  // The theme's name is read each time the menu is drawn.
  await page.keyboard.press("Escape");
  await page.evaluate(() => localStorage.setItem("theme", "nord"));
  await open(page);
  await expect(item(page, "Theme")).toContainText("Nord");
});

test.describe("the account row", () => {
  for (const [query, label, hint, call] of [
    ["status=signInRequired", "Sign in again to sync", "Microsoft", "sign in"],
    ["status=signedOut", "Sign in to share", "Microsoft", "sign in"],
    ["me=u-me&status=offline", "Me Myself", "Offline · Sign out", "sign out"],
    ["me=u-me&status=denied", "Me Myself", "No access · Sign out", "sign out"],
    ["me=u-me&status=online", "Me Myself", "Sign out", "sign out"],
  ] as const) {
    test(`${query}: ${label}`, async ({ page }) => {
      await page.goto(fixture("tabs-bar", query));
      await open(page);
      const entry = item(page, label);
      await expect(entry.locator(".menu-hint")).toHaveText(hint);
      await entry.click();
      await expect(menu(page)).toHaveCount(0);
      expect(await page.evaluate(() => window.__calls)).toEqual([call]);
    });
  }
});

test("Escape anywhere and a click outside close the menu; the ⋯ button toggles it", async ({ page }) => {
  await page.goto(fixture("tabs-bar"));
  await open(page);
  await expect(page.locator("#ellipsis-menu-btn")).toHaveAttribute("aria-expanded", "true");
  await page.keyboard.press("Escape");
  await expect(menu(page)).toHaveCount(0);
  await open(page);
  await page.mouse.click(60, 60);
  await expect(menu(page)).toHaveCount(0);
  await open(page);
  await open(page);
  await expect(menu(page)).toHaveCount(0);
});

test("the arrow keys walk the menu: opened from the keyboard on its first item, focus back on the button", async ({
  page,
}) => {
  await page.goto(fixture("tabs-bar"));
  const button = page.locator("#ellipsis-menu-btn");
  const focusedLabel = () =>
    page.evaluate(() => document.activeElement?.querySelector("span.flex-1")?.textContent ?? null);
  await button.focus();
  await page.keyboard.press("Enter");
  await expect(menu(page)).toBeVisible();
  await expect.poll(focusedLabel).toBe("Theme");
  const walked: (string | null)[] = [await focusedLabel()];
  for (const key of ["ArrowDown", "ArrowDown", "End", "ArrowDown", "ArrowUp", "Home", "ArrowUp"]) {
    await page.keyboard.press(key);
    walked.push(await focusedLabel());
  }
  expect(walked).toEqual([
    "Theme",
    "Edit mode",
    "Show all todos",
    "Keyboard shortcuts",
    "Theme",
    "Keyboard shortcuts",
    "Theme",
    "Keyboard shortcuts",
  ]);
  await page.keyboard.press("Escape");
  await expect(menu(page)).toHaveCount(0);
  await expect(button).toBeFocused();

  // Up on the closed button opens it on its last item; an entry chosen gives the focus back too.
  await page.keyboard.press("ArrowUp");
  await expect.poll(focusedLabel).toBe("Keyboard shortcuts");
  await page.keyboard.press("Home");
  await page.keyboard.press("Enter");
  await expect(menu(page)).toHaveCount(0);
  await expect(button).toBeFocused();
});

test("screenshot: the options menu", async ({ page }) => {
  await page.setViewportSize({ width: 400, height: 640 });
  await page.goto(fixture("tabs-bar", "me=u-me&status=offline"));
  await open(page);
  await page.waitForTimeout(300);
  await page.screenshot({ path: "test-results/menus-shots/options-menu.png" });
});
