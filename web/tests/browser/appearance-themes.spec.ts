import { expect, test } from "@playwright/test";
import { THEMES } from "../../src/appearance/themes";
import { fixture } from "./fixtures";

// One picture of the fixture per theme, kept under test-results/ to be looked at.
for (const theme of THEMES) {
  test(`the fixture in ${theme.name}`, async ({ page }) => {
    await page.setViewportSize({ width: 400, height: 420 });
    await page.goto(fixture("appearance", `theme=${theme.id}`));
    await expect(page.locator(".app-frame")).toBeVisible();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme.id);
    // Past the entrance animations.
    await page.evaluate(() =>
      document.getAnimations().forEach((animation) => {
        try {
          animation.finish();
        } catch {
          // an endless one
        }
      }),
    );
    await page.screenshot({ path: test.info().outputPath(`${theme.id}.png`), fullPage: true });
  });
}
