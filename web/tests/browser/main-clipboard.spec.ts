// The options menu's copy, paste and export entries in the main window, through the fake shell.
import { expect, test } from "@playwright/test";
import { startMain, stored, todo, waitShown } from "./main-helpers";

const HOME = [{ name: "Home", todos: [todo(1, "Buy milk", { tags: ["shop"], subtodos: [todo(2, "oat")] })] }];

test("copy, then paste the lines back (the workspace's name line too) as one undo step", async ({ page }) => {
  await startMain(page, { storage: { workspaces: HOME } });
  await waitShown(page);
  const menu = (entry: string) =>
    page
      .getByRole("button", { name: "More options" })
      .click()
      .then(() => page.getByText(entry).click());
  await menu("Copy to clipboard");
  await expect.poll(() => page.evaluate(() => window.__tasklarkFake?.clipboard)).toContain("Buy milk");
  await menu("Paste from clipboard");
  await expect(page.getByRole("dialog")).toContainText("Paste from clipboard");
  await page.getByRole("button", { name: /^Add \d+ todos?$/ }).click();
  await expect.poll(async () => ((await stored(page, "workspaces")) as typeof HOME)[0]?.todos.length).toBe(3);
  await page.keyboard.press("Control+z");
  await expect.poll(async () => ((await stored(page, "workspaces")) as typeof HOME)[0]?.todos.length).toBe(1);
});

test("export writes the list where the save dialog says", async ({ page }) => {
  await startMain(page, { storage: { workspaces: HOME } });
  await waitShown(page);
  await page.evaluate(() => {
    if (window.__tasklarkFake) window.__tasklarkFake.saveDialogAnswer = "/home/u/tasklark-export.json";
  });
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByText("Export todos").click();
  await expect
    .poll(() => page.evaluate(() => window.__tasklarkFake?.files.get("/home/u/tasklark-export.json")))
    .toBe(JSON.stringify(HOME, null, 2));
});
