// The account row and the shared workspaces' commands in the main window, with a stand-in of the sync
// engine's hook (fixture main-sharing): sign-in, rename, delete and leave through the engine.
import { expect, test } from "@playwright/test";
import { todo } from "./main-helpers";
import { calls, club, fromMenu, home, menus, publish, start, team } from "./mainSharing";

test.describe("the account row and the shared workspaces' commands", () => {
  test("the account row signs in, and then names the user and the sync state", async ({ page }) => {
    await start(page, { signedIn: false });
    await publish(page, { status: "signInRequired" });
    await page.locator("#ellipsis-menu-btn").click();
    await page.getByRole("menuitem", { name: /Sign in again to sync/ }).click();
    expect(await calls(page)).toEqual([["signIn"]]);
    await publish(page, { status: "offline" });
    await page.locator("#ellipsis-menu-btn").click();
    await expect(page.getByRole("menuitem", { name: /Me Myself/ }).locator(".menu-hint")).toHaveText(
      "Offline · Sign out",
    );
  });

  test("signing in again with changes waiting signs in at once: they wait for their own account", async ({
    page,
  }) => {
    await start(page, { signedIn: false });
    await publish(page, { status: "signInRequired" });
    await page.evaluate(() => {
      if (window.__sync) window.__sync.unsyncedCount = 2;
    });
    await page.locator("#ellipsis-menu-btn").click();
    await page.getByRole("menuitem", { name: /Sign in again to sync/ }).click();
    expect(await calls(page)).toEqual([["signIn"]]);
    await expect(page.getByRole("alertdialog")).toHaveCount(0);
  });

  test("an owned shared workspace renames and deletes for everyone through the engine", async ({ page }) => {
    await start(page);
    await fromMenu(page, 1, "Edit");
    const prompt = page.getByRole("dialog");
    await prompt.getByPlaceholder("Name").fill("Crew");
    await prompt.getByRole("button", { name: "Save" }).click();
    await fromMenu(page, 1, "Delete for everyone");
    const question = page.getByRole("alertdialog");
    await expect(question).toContainText("for everyone it's shared with (2 people)");
    await question.getByRole("button", { name: "Delete" }).click();
    expect(await calls(page)).toEqual([
      ["update", "s-team", "Crew", null],
      ["remove", "s-team"],
    ]);
    expect(await menus(page)).toEqual([
      ["Edit", "Sharing…", "Unpin", "—", "Delete for everyone"],
      ["Edit", "Sharing…", "Unpin", "—", "Delete for everyone"],
    ]);
  });

  test("someone else's workspace: Leave asks, then leaves; a failure raises the notice", async ({ page }) => {
    await start(page, { outcomes: { leave: "http403" } });
    await fromMenu(page, 2, "Leave");
    await page.getByRole("alertdialog").getByRole("button", { name: "Leave" }).click();
    const notice = page.getByRole("alertdialog");
    await expect(notice).toHaveAccessibleName("Couldn't leave the workspace");
    expect(await calls(page)).toEqual([["leave", "s-club"]]);
    expect(await menus(page)).toEqual([["Sharing…", "Unpin", "—", "Leave"]]);
  });

  test("a remote change while a local workspace's question is open: the answer goes to that workspace", async ({
    page,
  }) => {
    const work = { name: "Work", todos: [todo(30, "Report")] };
    await start(page, { workspaces: [home, team, work, club] });
    const names = () => page.evaluate(() => window.__store?.getState().workspaces.map((ws) => ws.name));
    const dropTeam = () =>
      page.evaluate(() =>
        window.__sync?.input().applyRemote((list) => list.filter((ws) => ws.shared?.id !== "s-team")),
      );

    await fromMenu(page, 2, "Edit");
    await dropTeam();
    await page.getByRole("dialog").getByPlaceholder("Name").fill("Job");
    await page.getByRole("dialog").getByRole("button", { name: "Save" }).click();
    await expect.poll(names).toEqual(["Home", "Job", "Club"]);

    await page.evaluate(
      (team) =>
        window.__sync
          ?.input()
          .applyRemote((list) => [...list.slice(0, 1), { ...team, pinned: true }, ...list.slice(1)]),
      team,
    );
    await fromMenu(page, 2, "Delete");
    await dropTeam();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await expect.poll(names).toEqual(["Home", "Club"]);
  });

  test("with nobody signed in a shared workspace is nobody's: no Edit", async ({ page }) => {
    await start(page, { signedIn: false });
    await fromMenu(page, 1, "Sharing…");
    expect(await menus(page)).toEqual([["Sharing…", "Unpin", "—", "Leave"]]);
  });
});
