// The tab bar's popovers and workspace menus: how they open and close, and what their entries do.
import { expect, test } from "@playwright/test";
import { fixture } from "./fixtures";
import { armFirstFrameInput, firstFrameInputSent, type FirstFrameInput } from "./firstFrame";
import { current, moreButton, pill, tab } from "./tabsBar";

test.describe("popovers open and close", () => {
  test("Escape, an outside click and a tab click close the popover", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    const popover = page.locator(".popover");
    await moreButton(page).click();
    await expect(popover).toBeVisible();
    await expect(moreButton(page)).toHaveAttribute("aria-expanded", "true");
    await page.keyboard.press("Escape");
    await expect(popover).toHaveCount(0);
    await moreButton(page).click();
    await page.mouse.click(200, 40);
    await expect(popover).toHaveCount(0);
    await moreButton(page).click();
    await tab(page, 1).click();
    await expect(popover).toHaveCount(0);
    expect(await current(page)).toBe("Work");
    await moreButton(page).click();
    await moreButton(page).click();
    await expect(popover).toHaveCount(0);
  });

  const SAME_FRAME: readonly { opener: string; input: FirstFrameInput; name: string }[] = [
    { opener: "More workspaces", input: { kind: "click" }, name: "an outside click" },
    { opener: "More workspaces", input: { kind: "key", init: { key: "Escape" } }, name: "Escape" },
    { opener: "More options", input: { kind: "click" }, name: "an outside click" },
    { opener: "More options", input: { kind: "key", init: { key: "Escape" } }, name: "Escape" },
  ];
  for (const { opener, input, name } of SAME_FRAME) {
    test(`${opener}: ${name} in the frame that first draws it closes it`, async ({ page }) => {
      await page.goto(fixture("tabs-bar"));
      await armFirstFrameInput(page, ".popover", input);
      await page.getByTitle(opener, { exact: true }).click();
      await firstFrameInputSent(page);
      await expect(page.locator(".popover")).toHaveCount(0);
      await expect(page.getByTitle(opener, { exact: true })).toHaveAttribute("aria-expanded", "false");
    });
  }

  test("the options menu and the workspaces popover are never open together", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await moreButton(page).click();
    await page.locator("#ellipsis-menu-btn").click();
    await expect(page.getByRole("menu", { name: "More options" })).toBeVisible();
    await expect(page.getByText("New workspace")).toHaveCount(0);
    await moreButton(page).click();
    await expect(page.getByText("New workspace")).toBeVisible();
    await expect(page.getByRole("menu", { name: "More options" })).toHaveCount(0);
    await expect(page.locator("#ellipsis-menu-btn")).toHaveAttribute("aria-expanded", "false");
  });

  test("New workspace reopens the popover on the new, highlighted pill; cancelling leaves it closed", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar"));
    await moreButton(page).click();
    await page.getByText("New workspace").click();
    await page.getByPlaceholder("Name").fill("Garden");
    await page.getByRole("button", { name: "Create" }).click();
    await expect(pill(page, 5)).toHaveText("Garden");
    await expect(pill(page, 5)).toHaveAttribute("aria-current", "true");
    expect(await current(page)).toBe("Garden");

    await page.getByText("New workspace").click();
    await page.getByRole("button", { name: "Cancel" }).click();
    await expect(page.locator(".popover")).toHaveCount(0);
    await moreButton(page).click();
    await page.getByText("New workspace").click();
    await expect(page.getByPlaceholder("Name")).toBeFocused();
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(page.locator(".popover")).toHaveCount(0);
  });
});

test.describe("workspace menus", () => {
  test("a tab's menu unpins; a pill's menu pins and closes the popover first", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Unpin"]));
    await tab(page, 1).click({ button: "right" });
    await expect(page.locator(".tab")).toHaveText(["Inbox", "Team"]);
    await moreButton(page).click();
    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Pin"]));
    await pill(page, 3).click({ button: "right" });
    await expect(page.locator(".popover")).toHaveCount(0);
    await expect(page.locator(".tab")).toHaveText(["Inbox", "Team", "Someday"]);
    const menus = await page.evaluate(() =>
      window.__tasklarkFake?.menus.map((menu) => menu.map((item) => ("text" in item ? item.text : "—"))),
    );
    expect(menus).toEqual([
      ["Edit", "Share…", "Unpin", "—", "Delete"],
      ["Edit", "Share…", "Pin", "—", "Delete"],
    ]);
  });

  test("someone else's shared workspace has Sharing… and Leave, and no Edit", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "me=u-me&status=online"));
    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Leave"]));
    await tab(page, 2).click({ button: "right" });
    await expect.poll(() => page.evaluate(() => window.__calls)).toEqual(["delete 2"]);
    const menu = await page.evaluate(() =>
      window.__tasklarkFake?.menus[0]?.map((item) => ("text" in item ? item.text : "—")),
    );
    expect(menu).toEqual(["Sharing…", "Unpin", "—", "Leave"]);
    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Sharing…"]));
    await tab(page, 2).click({ button: "right" });
    await expect.poll(() => page.evaluate(() => window.__calls)).toEqual(["delete 2", "share 2"]);
  });

  test("a focused tab's ring lies wholly inside the strip, the first one's too", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await tab(page, 0).focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    await expect(tab(page, 0)).toBeFocused();
    const room = await tab(page, 0).evaluate((el) => {
      const style = getComputedStyle(el);
      const ring = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      const t = el.getBoundingClientRect();
      const strip = el.closest(".tab-strip");
      if (!strip) throw new Error("no strip");
      const s = strip.getBoundingClientRect();
      return [t.left - ring - s.left, t.top - ring - s.top, s.bottom - (t.bottom + ring)];
    });
    for (const side of room) expect(side).toBeGreaterThanOrEqual(0);
  });

  test("Shift+F10 or the Menu key on a focused tab or pill opens its menu, once", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    const menus = () =>
      page.evaluate(() =>
        window.__tasklarkFake?.menus.map((menu) => menu.map((item) => ("text" in item ? item.text : "—"))),
      );
    await tab(page, 1).focus();
    await page.keyboard.press("Shift+F10");
    await tab(page, 0).focus();
    await page.keyboard.press("ContextMenu");
    await moreButton(page).click();
    await pill(page, 3).focus();
    await page.keyboard.press("Shift+F10");
    expect(await menus()).toEqual([
      ["Edit", "Share…", "Unpin", "—", "Delete"],
      ["Edit", "Share…", "Unpin", "—", "Delete"],
      ["Edit", "Share…", "Pin", "—", "Delete"],
    ]);
    // The entry chosen acts on the tab that had the focus.
    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Edit"]));
    await tab(page, 1).focus();
    await page.keyboard.press("Shift+F10");
    await expect.poll(() => page.evaluate(() => window.__calls)).toContain("rename 1");
  });

  test("a double click asks to edit the tab", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await tab(page, 1).dblclick();
    expect(await current(page)).toBe("Work");
    expect(await page.evaluate(() => window.__calls)).toEqual(["rename 1"]);
  });
});
