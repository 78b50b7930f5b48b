// The page runs under its content security policy: every window starts without a refusal, and a script
// or a style slipped into the document, or a connection anywhere but https and wss, is refused.

import { expect, test } from "@playwright/test";

test.describe("the content security policy", () => {
  for (const [label, view] of [
    ["main", "main"],
    ["themes", "themes"],
    ["quickadd", "quickadd"],
    ["shortcuts", "shortcuts"],
  ] as const) {
    test(`the ${label} window starts without a refusal and refuses what was slipped in`, async ({ page }) => {
      await page.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { violations: string[] }).violations = seen;
        document.addEventListener("securitypolicyviolation", (event) => seen.push(event.effectiveDirective));
      });
      await page.goto(`/index.html?label=${label}`);
      await expect(page.locator("#root")).toHaveAttribute("data-view", view);
      await page.waitForLoadState("networkidle");
      expect(await page.evaluate(() => (window as unknown as { violations: string[] }).violations)).toEqual(
        [],
      );

      const slipped = await page.evaluate(async () => {
        const script = document.createElement("script");
        script.textContent = "window.ran = true";
        document.body.append(script);
        const style = document.createElement("style");
        style.textContent = "body { color: rgb(1, 2, 3) }";
        document.head.append(style);
        const elsewhere = await fetch("http://127.0.0.1:9/").then(
          () => "connected",
          () => "refused",
        );
        await new Promise((settle) => setTimeout(settle, 50));
        return {
          ran: (window as unknown as { ran?: boolean }).ran ?? false,
          color: getComputedStyle(document.body).color,
          elsewhere,
          violations: (window as unknown as { violations: string[] }).violations,
        };
      });
      expect(slipped).toMatchObject({ ran: false, elsewhere: "refused" });
      expect(slipped.color).not.toBe("rgb(1, 2, 3)");
      expect(new Set(slipped.violations)).toEqual(
        new Set(["script-src-elem", "style-src-elem", "connect-src"]),
      );
    });
  }
});
