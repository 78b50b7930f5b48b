import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { fixture } from "./fixtures";

const PALETTE_3 = "#a3e635";

async function openDialog(page: Page, name: string, defaultColor?: string | null) {
  await page.goto(fixture("dialogs-modal"));
  await page.evaluate(
    ([n, c]) => window.__openDialog?.(n as string, c as string | null | undefined),
    [name, defaultColor],
  );
}
const calls = (page: Page) => page.evaluate(() => window.__calls);
const panel = (page: Page) => page.locator("[aria-modal=true]");
const backdrop = (page: Page) => page.locator(".backdrop-enter");

test.describe("prompt", () => {
  test("focuses and selects its field; spaces only do not confirm; Enter confirms the trimmed text", async ({
    page,
  }) => {
    await openDialog(page, "edit");
    const field = page.getByPlaceholder("Name");
    await expect(field).toBeFocused();
    expect(await field.evaluate((el: HTMLInputElement) => [el.selectionStart, el.selectionEnd])).toEqual([
      0, 6,
    ]);

    await field.fill("   ");
    await page.getByRole("button", { name: "Save" }).click();
    await field.press("Enter");
    await expect(panel(page)).toBeVisible();
    expect(await calls(page)).toEqual([]);

    await field.fill("  Allotment  ");
    await field.press("Enter");
    await expect(panel(page)).toHaveCount(0);
    expect(await calls(page)).toEqual(['confirm ["Allotment",null]']);
  });

  test("Cancel, Escape and a backdrop click close it without confirming", async ({ page }) => {
    await openDialog(page, "prompt");
    await page.getByRole("button", { name: "Cancel" }).click();
    await expect(panel(page)).toHaveCount(0);
    await page.evaluate(() => window.__openDialog?.("prompt"));
    await expect(page.getByPlaceholder("Name")).toBeFocused();
    await page.keyboard.press("Escape");
    await expect(panel(page)).toHaveCount(0);
    await page.evaluate(() => window.__openDialog?.("prompt"));
    await backdrop(page).click({ position: { x: 5, y: 5 } });
    await expect(panel(page)).toHaveCount(0);
    expect(await calls(page)).toEqual([]);
  });

  test("selecting text in the field and releasing outside the panel keeps it open", async ({ page }) => {
    await openDialog(page, "edit");
    const field = page.getByPlaceholder("Name");
    await expect(field).toBeFocused();
    const box = await field.boundingBox();
    if (!box) throw new Error("no field");
    await page.mouse.move(box.x + box.width - 4, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(3, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await expect(panel(page)).toBeVisible();
  });

  test("after a click on the panel's empty space, Escape still closes it", async ({ page }) => {
    await openDialog(page, "prompt");
    await expect(page.getByPlaceholder("Name")).toBeFocused();
    const box = await panel(page).boundingBox();
    if (!box) throw new Error("no panel");
    await page.mouse.click(box.x + box.width - 10, box.y + 10);
    await expect(panel(page)).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(panel(page)).toHaveCount(0);
  });
});

test.describe("colour ring", () => {
  test("a colour outside the palette chooses nothing and is kept on confirm", async ({ page }) => {
    await openDialog(page, "edit", "#123456");
    await expect(page.locator('.swatch[aria-pressed="true"]')).toHaveCount(0);
    await expect(page.getByRole("button", { name: "No color" })).toHaveAttribute("aria-pressed", "false");
    await page.getByRole("button", { name: "Save" }).click();
    expect(await calls(page)).toEqual(['confirm ["Garden","#123456"]']);
  });

  test("a palette colour is chosen; picking another tints the panel and is passed on", async ({ page }) => {
    await openDialog(page, "edit", "#f87171");
    await expect(page.locator('.swatch[aria-pressed="true"]')).toHaveAttribute("data-slot", "0");
    await page.getByRole("button", { name: PALETTE_3 }).click();
    await expect(page.locator('.swatch[aria-pressed="true"]')).toHaveAttribute("data-slot", "3");
    // The confirm button shows the pick before it is saved (the theme's slot 3).
    await expect(page.getByRole("button", { name: "Save" })).toHaveCSS(
      "background-color",
      "rgb(163, 230, 53)",
    );
    await page.getByRole("button", { name: "Save" }).click();
    expect(await calls(page)).toEqual([`confirm ["Garden","${PALETTE_3}"]`]);
  });

  test("No color passes none; a colour that is not a colour tints nothing", async ({ page }) => {
    await openDialog(page, "edit", "url(https://example.invalid/x)");
    await expect(page.getByRole("button", { name: "Save" })).toHaveCSS(
      "background-color",
      "rgb(45, 212, 191)",
    );
    await page.getByRole("button", { name: "No color" }).click();
    await expect(page.getByRole("button", { name: "No color" })).toHaveAttribute("aria-pressed", "true");
    await page.getByRole("button", { name: "Save" }).click();
    expect(await calls(page)).toEqual(['confirm ["Garden",null]']);
  });

  test("swatches stand on the ring, the first at the top", async ({ page }) => {
    await openDialog(page, "edit");
    // Measured once the panel's entrance (a scale) has finished.
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)));
    const places = await page.evaluate(() => {
      const ring = document.querySelector(".color-ring")?.getBoundingClientRect();
      return [...document.querySelectorAll(".swatch")].map((el) => {
        const r = el.getBoundingClientRect();
        return [
          Math.round(r.x + r.width / 2 - (ring?.x ?? 0)),
          Math.round(r.y + r.height / 2 - (ring?.y ?? 0)),
        ];
      });
    });
    expect(places[0]).toEqual([70, 20]);
    expect(places[3]).toEqual([120, 70]);
    expect(places[6]).toEqual([70, 120]);
    expect(places[9]).toEqual([20, 70]);
  });

  test("screenshot: the edit prompt with the colour ring", async ({ page }) => {
    await openDialog(page, "edit", "#818cf8");
    await page.waitForTimeout(500);
    await page.screenshot({ path: "test-results/dialogs-shots/edit-prompt.png" });
  });
});

test.describe("confirmation and notice", () => {
  test("a delete confirmation shows a red Delete and focuses it; Leave stays red", async ({ page }) => {
    await openDialog(page, "delete");
    const confirm = page.getByRole("button", { name: "Delete" });
    await expect(confirm).toBeFocused();
    await expect(confirm).toHaveAttribute("data-style", "danger");
    await expect(page.getByPlaceholder("Name")).toHaveCount(0);
    await confirm.click();
    expect(await calls(page)).toEqual(['confirm ["",null]']);
    await page.evaluate(() => window.__openDialog?.("leave"));
    await expect(page.getByRole("button", { name: "Leave" })).toHaveAttribute("data-style", "danger");
  });

  test("a notice closes on OK, Escape and a backdrop click; only OK confirms", async ({ page }) => {
    await openDialog(page, "notice");
    await expect(page.getByRole("button", { name: "Cancel" })).toHaveCount(0);
    const ok = page.getByRole("button", { name: "OK" });
    await expect(ok).toBeFocused();
    await expect(ok).toHaveAttribute("data-style", "neutral");
    await page.keyboard.press("Escape");
    await expect(panel(page)).toHaveCount(0);
    await page.evaluate(() => window.__openDialog?.("notice"));
    await backdrop(page).click({ position: { x: 5, y: 5 } });
    await expect(panel(page)).toHaveCount(0);
    expect(await calls(page)).toEqual([]);
    await page.evaluate(() => window.__openDialog?.("notice"));
    await ok.click();
    await expect(panel(page)).toHaveCount(0);
    expect(await calls(page)).toEqual(['confirm ["",null]']);
  });

  test("a long subtitle wraps and is shown whole, above the buttons", async ({ page }) => {
    await openDialog(page, "longNotice");
    const subtitle = page.getByText("Pasted todos can't be added", { exact: false });
    await expect(subtitle).toBeVisible();
    const layout = await subtitle.evaluate((element) => {
      const box = element.getBoundingClientRect();
      const panel = element.closest("[aria-modal]")?.getBoundingClientRect();
      const ok = [...document.querySelectorAll("button")].find((b) => b.textContent === "OK");
      return {
        lines: Math.round(box.height / parseFloat(getComputedStyle(element).lineHeight)),
        cutWidth: element.scrollWidth - element.clientWidth,
        cutHeight: element.scrollHeight - element.clientHeight,
        insidePanel: panel !== undefined && box.left >= panel.left && box.right <= panel.right,
        aboveButton: ok !== undefined && box.bottom <= ok.getBoundingClientRect().top,
      };
    });
    expect(layout).toEqual({
      lines: expect.any(Number),
      cutWidth: 0,
      cutHeight: 0,
      insidePanel: true,
      aboveButton: true,
    });
    expect(layout.lines).toBeGreaterThanOrEqual(3);
    await page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)));
    await page.screenshot({ path: "test-results/dialogs-shots/long-notice.png" });
  });

  test("a dialog raised by a confirm action is shown, not closed with the first", async ({ page }) => {
    await openDialog(page, "chain");
    await page.getByRole("button", { name: "Delete" }).click();
    await expect(page.getByText("Copied 4 todos")).toBeVisible();
    await expect(page.getByRole("button", { name: "OK" })).toBeFocused();
  });

  test("a new config replaces the one shown, starting afresh", async ({ page }) => {
    await openDialog(page, "prompt");
    await page.getByPlaceholder("Name").fill("typed");
    await page.evaluate(() => window.__openDialog?.("edit"));
    await expect(page.getByPlaceholder("Name")).toHaveValue("Garden");
    await expect(page.getByText("Edit workspace")).toBeVisible();
  });
});
