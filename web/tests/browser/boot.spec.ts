import { expect, test } from "@playwright/test";

test("the page starts on the fake shell and its calls are recorded", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto("/index.html?label=main");
  await expect(page.locator("#root")).not.toBeEmpty();
  const label = await page.evaluate(async () => {
    const fake = window.__tasklarkFake;
    return fake ? [...fake.windows.keys()] : null;
  });
  expect(label).toContain("main");
  expect(errors).toEqual([]);
});
