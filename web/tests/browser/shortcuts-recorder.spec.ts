import { expect, test, type Page } from "@playwright/test";
import { armFirstFrameInput, firstFrameInputSent } from "./firstFrame";
import { startMain, waitShown } from "./main-helpers";

const held = (page: Page) => page.evaluate(() => [...(window.__tasklarkFake?.shortcuts ?? [])]);

async function openRecorder(page: Page) {
  await page.locator("#ellipsis-menu-btn").click();
  await page.getByRole("menu", { name: "More options" }).getByText("Quick add shortcut").click();
  await expect(page.getByRole("dialog", { name: "Quick add shortcut" })).toBeVisible();
}

test.beforeEach(async ({ page }) => {
  await startMain(page);
  await waitShown(page);
  await expect.poll(() => held(page)).toEqual(["Super+Shift+Q"]);
  // Another program holds Ctrl+Alt+K.
  await page.evaluate(() => {
    const fake = window.__tasklarkFake;
    fake?.answer("global_shortcut:register", (args) => {
      const shortcut = String(args.shortcut);
      if (shortcut === "Control+Alt+K") throw `${shortcut} is already taken by another app`;
      fake.shortcuts.add(shortcut);
    });
  });
});

test("keys: Shift+A errs, Ctrl+Enter shows Ctrl held, Ctrl+Shift+A records; Escape restores", async ({
  page,
}) => {
  await openRecorder(page);
  const dialog = page.getByRole("dialog", { name: "Quick add shortcut" });
  await expect.poll(() => held(page)).toEqual([]);
  await expect(dialog.locator(".recorder-hint")).toHaveText("Waiting for keys…");
  await page.keyboard.press("Shift+A");
  await expect(dialog.locator(".recorder-error")).toHaveText(
    "Use Ctrl, Alt or Super in the shortcut, so it doesn't get in the way of typing.",
  );
  await page.keyboard.down("Control");
  await page.keyboard.press("Enter");
  await expect(dialog.locator(".recorder-caps kbd")).toHaveText(["Ctrl"]);
  await page.keyboard.up("Control");
  await page.keyboard.press("Control+Shift+A");
  await expect(dialog.locator(".recorder-caps kbd")).toHaveText(["Ctrl", "Shift", "A"]);
  await expect(dialog.locator(".recorder-error")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => held(page)).toEqual(["Super+Shift+Q"]);
});

test("keys pressed in the frame that first draws the dialog are recorded, not taken by the window", async ({
  page,
}) => {
  await armFirstFrameInput(page, ".shortcut-recorder", {
    kind: "key",
    init: { key: "e", code: "KeyE", ctrlKey: true },
  });
  await openRecorder(page);
  await firstFrameInputSent(page);
  const dialog = page.getByRole("dialog", { name: "Quick add shortcut" });
  await expect(dialog.locator(".recorder-caps kbd")).toHaveText(["Ctrl", "E"]);
  // Ctrl+E is the window's edit-mode key; it never reached the window.
  await page.keyboard.press("Escape");
  await page.locator("#ellipsis-menu-btn").click();
  await expect(page.getByRole("menuitemcheckbox", { name: "Edit mode" })).toHaveAttribute(
    "aria-checked",
    "false",
  );
});

test("a taken accelerator shows the message; Cancel restores the old one", async ({ page }) => {
  await openRecorder(page);
  const dialog = page.getByRole("dialog", { name: "Quick add shortcut" });
  await page.keyboard.press("Control+Alt+K");
  await page.keyboard.press("Enter");
  await expect(dialog.locator(".recorder-error")).toHaveText(
    "Ctrl+Alt+K is already taken, probably by another app. Try another one.",
  );
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => held(page)).toEqual(["Super+Shift+Q"]);
  expect(await page.evaluate(() => localStorage.getItem("quickAddShortcut"))).toBeNull();
});

test("a saved accelerator is registered, stored and shown; reset then offers the default", async ({
  page,
}) => {
  await openRecorder(page);
  const dialog = page.getByRole("dialog", { name: "Quick add shortcut" });
  await expect(dialog.getByRole("button", { name: /^Reset to/ })).toHaveCount(0);
  await page.keyboard.press("Control+Alt+J");
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => held(page)).toEqual(["Control+Alt+J"]);
  expect(await page.evaluate(() => localStorage.getItem("quickAddShortcut"))).toBe("Control+Alt+J");
  await openRecorder(page);
  await dialog.getByRole("button", { name: "Reset to Super+Shift+Q" }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => held(page)).toEqual(["Super+Shift+Q"]);
});

test("the shortcuts window shows the stored accelerator and hides on F1", async ({ context }) => {
  const win = await context.newPage();
  await win.addInitScript(() => localStorage.setItem("quickAddShortcut", "Control+Alt+K"));
  await win.goto("/index.html?label=shortcuts");
  const row = win.locator(".shortcut-row", { hasText: "Quick add from anywhere" });
  await expect(row.locator("kbd")).toHaveText(["Ctrl", "Alt", "K"]);
  await expect(win.locator(".shortcut-row")).toHaveCount(19);
  await win.keyboard.press("F1");
  await expect
    .poll(() => win.evaluate(() => window.__tasklarkFake?.calls.some((c) => c.op === "window:hide")))
    .toBe(true);
});
