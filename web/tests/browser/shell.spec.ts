import { expect, test } from "@playwright/test";
import { fixture } from "./fixtures";

test("a view's host command and popup menu go through the fake shell", async ({ page }) => {
  await page.goto(fixture("shell"));
  await page.evaluate(() => window.__tasklarkFake?.failCommand("get_versions_json", "poisoned lock"));
  await page.getByRole("button", { name: "ask" }).click();
  await expect(page.locator("output")).toHaveText("error poisoned lock");
  await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Say hi"]));
  await page.getByRole("button", { name: "menu" }).click();
  await expect(page.locator("output")).toHaveText("hi");
  await page.getByRole("button", { name: "menu" }).click();
  await expect(page.locator("output")).toHaveText("dismissed");
});
