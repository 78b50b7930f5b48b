// Local storage that refuses writes: the change stays on screen and the user is told once.
import { expect, test } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

test("a refused write keeps the to-do and raises one notice", async ({ page }) => {
  await startMain(page, { storage: { workspaces: [{ name: "Home", todos: [todo(1, "Buy milk")] }] } });
  await waitShown(page);
  await page.evaluate(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key: string, value: string) {
      if (key === "workspaces") throw new DOMException("full", "QuotaExceededError");
      setItem.call(this, key, value);
    };
  });
  const field = page.locator('[data-id="1"] .todo-text');
  await field.click();
  await page.keyboard.press("End");
  // One key: the notice takes the focus as it opens, so where a second key of the same burst lands
  // depends on how soon that happens.
  await page.keyboard.type(" ");
  await expect(page.getByRole("alertdialog")).toContainText("Changes not saved");
  await page.getByRole("button", { name: "OK" }).click();
  await field.click();
  await page.keyboard.press("End");
  await page.keyboard.type("now");
  await expect(field).toHaveValue("Buy milk now");
  await expect(page.getByRole("alertdialog")).toHaveCount(0);
});
