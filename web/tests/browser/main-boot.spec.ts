import { expect, test } from "@playwright/test";
import { started } from "./main-helpers";

test.describe("the page start-up", () => {
  for (const [label, view] of [
    ["main", "main"],
    ["themes", "themes"],
    ["quickadd", "quickadd"],
    ["shortcuts", "shortcuts"],
    ["settings", "main"],
  ] as const) {
    test(`the label ${label} draws the ${view} view`, async ({ page }) => {
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`/index.html?label=${label}`);
      await expect(page.locator("#root")).toHaveAttribute("data-view", view);
      if (view === "main") await expect(page.getByTestId("title-bar")).toBeVisible();
      if (view === "themes") await expect(page.locator("[data-theme-id]").first()).toBeVisible();
      expect(errors).toEqual([]);
    });
  }

  test("the document is transparent and unselectable before the stylesheet applies", async ({ page }) => {
    await page.route("**/assets/*.css", (route) => route.fulfill({ contentType: "text/css", body: "" }));
    await page.goto("/index.html?label=main");
    const look = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return [style.backgroundColor, style.margin, style.overflow, style.userSelect, document.title];
    });
    expect(look).toEqual(["rgba(0, 0, 0, 0)", "0px", "hidden", "none", "tasklark"]);
  });

  test("the main window drops a stale preview before drawing, and follows a preview from another page", async ({
    context,
  }) => {
    const main = await context.newPage();
    await main.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("theme", "nord");
        localStorage.setItem("themePreview", "gruvbox");
      }
    });
    await main.goto("/index.html?label=main");
    await started(main);
    expect(
      await main.evaluate(() => [
        document.documentElement.dataset.theme,
        localStorage.getItem("themePreview"),
      ]),
    ).toEqual(["nord", null]);
    const other = await context.newPage();
    await other.goto("/index.html?label=shortcuts");
    await other.evaluate(() => localStorage.setItem("themePreview", "gruvbox"));
    await expect.poll(() => main.evaluate(() => document.documentElement.dataset.theme)).toBe("gruvbox");
    await other.evaluate(() => localStorage.removeItem("themePreview"));
    await expect.poll(() => main.evaluate(() => document.documentElement.dataset.theme)).toBe("nord");
  });
});
