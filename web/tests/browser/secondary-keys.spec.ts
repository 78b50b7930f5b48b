import { expect, test } from "@playwright/test";
import { armFirstFrameInputOnLoad, firstFrameInputSent } from "./firstFrame";

// A secondary window's page may already be on screen when it first draws; its keys work from then.
const CASES = [
  { label: "shortcuts", root: ".shortcuts-window", key: "F1" },
  { label: "shortcuts", root: ".shortcuts-window", key: "Escape" },
  { label: "themes", root: ".themes-window", key: "Escape" },
] as const;

for (const { label, root, key } of CASES) {
  test(`${key} in the frame that first draws the ${label} window hides it`, async ({ page }) => {
    await armFirstFrameInputOnLoad(page, root, { kind: "key", init: { key } });
    await page.goto(`/index.html?label=${label}`);
    await firstFrameInputSent(page);
    await expect
      .poll(() => page.evaluate(() => window.__tasklarkFake?.calls.some((c) => c.op === "window:hide")))
      .toBe(true);
  });
}
