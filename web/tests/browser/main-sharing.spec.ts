// The share dialog and the notices in the main window, with a stand-in of the sync engine's hook
// (fixture main-sharing), and the screenshots of the dialog and of the presence marks.
import { expect, test } from "@playwright/test";
import { todo } from "./main-helpers";
import {
  ME,
  NAMES,
  avatarsAt,
  calls,
  dialog,
  fromMenu,
  home,
  peopleNames,
  publish,
  setOutcome,
  start,
  team,
} from "./mainSharing";

test.describe("the share dialog", () => {
  test("a local workspace: pick people and share", async ({ page }) => {
    await start(page);
    await fromMenu(page, 0, "Share…");
    const box = dialog(page);
    await expect(box).toHaveAccessibleName("Share “Home”");
    await expect(box).toContainText(
      "Pick who can see and edit this workspace. Everyone gets it in their tasklark.",
    );
    await expect(box.getByPlaceholder("Search people")).toBeFocused();
    await expect(peopleNames(page)).toHaveText(["Ann Lee", "Bob Stone", "Cy Young"]);
    await expect(box.getByRole("button")).toHaveText(["Cancel", "Share"]);
    const share = box.getByRole("button", { name: "Share" });
    await expect(share).toBeDisabled();

    await box.getByRole("checkbox").nth(2).check();
    await box.getByPlaceholder("Search people").fill("  ANN ");
    await expect(peopleNames(page)).toHaveText(["Ann Lee"]);
    await box.getByRole("checkbox").check();
    await box.getByPlaceholder("Search people").fill("zed");
    await expect(peopleNames(page)).toHaveText(["Nobody found"]);
    await share.click();
    await expect(box).toHaveCount(0);
    expect(await calls(page)).toEqual([["share", "Home", ["u-cy", "u-ann"]]]);
  });

  test("the owner's view: members first, Save only when changed, busy while saving, an error stays in it", async ({
    page,
  }) => {
    await start(page, { outcomes: { setMembers: "hang" } });
    await fromMenu(page, 1, "Sharing…");
    const box = dialog(page);
    await expect(box).toHaveAccessibleName("“Team”");
    await expect(box).toContainText("Only you can rename it or change who's in it.");
    await expect(peopleNames(page)).toHaveText(["Ann Lee", "Bob Stone", "Cy Young"]);
    await expect(box.getByRole("checkbox").first()).toBeChecked();
    const save = box.getByRole("button", { name: "Save" });
    await expect(save).toBeDisabled();
    await expect(box.getByRole("button", { name: "Stop sharing" })).toHaveAttribute(
      "title",
      "Keep it as a local workspace; it's removed for everyone else",
    );

    // Untick the only member: an empty list differs from the current one.
    await box.getByRole("checkbox").first().uncheck();
    await expect(save).toBeEnabled();
    await save.click();
    await expect(box.getByRole("button", { name: "Saving…" })).toBeDisabled();
    for (const name of ["Stop sharing", "Cancel"])
      await expect(box.getByRole("button", { name })).toBeDisabled();
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    await expect(box).toBeVisible();
    await page.evaluate(() => window.__sync?.release("setMembers", false));
    await expect(box.getByRole("alert")).toHaveText(
      "Can't reach the tasklark server. Check your connection and try again.",
    );
    await expect(save).toBeEnabled();
    expect(await calls(page)).toEqual([["setMembers", "s-team", []]]);

    await setOutcome(page, "setMembers", "ok");
    await save.click();
    await expect(box).toHaveCount(0);
    expect((await calls(page))?.length).toBe(2);
  });

  test("stop sharing from the owner's view", async ({ page }) => {
    await start(page);
    await fromMenu(page, 1, "Sharing…");
    await dialog(page).getByRole("button", { name: "Stop sharing" }).click();
    await expect(dialog(page)).toHaveCount(0);
    expect(await calls(page)).toEqual([["stopSharing", "s-team"]]);
  });

  test("a member's view: the members with (you) and Owner, Leave and Close", async ({ page }) => {
    await start(page, { outcomes: { leave: "http500" } });
    await fromMenu(page, 2, "Sharing…");
    const box = dialog(page);
    await expect(box).toHaveAccessibleName("“Club”");
    await expect(box).toContainText("Shared by Olga Owner. Everyone here can see and edit the todos.");
    await expect(box.locator(".share-members li")).toHaveText([
      "OOOlga OwnerOwner",
      "MMMe Myself (you)",
      "BSBob Stone",
    ]);
    await expect(box.getByPlaceholder("Search people")).toHaveCount(0);
    await expect(box.getByRole("button")).toHaveText(["Leave", "Close"]);
    await expect(box.getByRole("button", { name: "Leave" })).toHaveAttribute(
      "title",
      "Remove it from your tasklark",
    );

    await box.getByRole("button", { name: "Leave" }).click();
    await expect(box.getByRole("alert")).toHaveText("The tasklark server couldn't do that (500).");
    await setOutcome(page, "leave", "ok");
    await box.getByRole("button", { name: "Leave" }).click();
    await expect(box).toHaveCount(0);
    expect(await calls(page)).toEqual([
      ["leave", "s-club"],
      ["leave", "s-club"],
    ]);
    // Leaving from here raises no other notice.
    await expect(page.getByRole("alertdialog")).toHaveCount(0);
  });

  test("the dialog holds the focus at once; only the owner's view gives it to a control, and not at once", async ({
    page,
  }) => {
    await page.clock.install();
    await start(page);
    // "panel" while the dialog itself holds the focus, else the placeholder of the field that does.
    const focus = () =>
      page.evaluate(() => {
        const active = document.activeElement;
        if (!active?.closest("[role=dialog]")) return "outside";
        return active.getAttribute("role") === "dialog" ? "panel" : active.getAttribute("placeholder");
      });
    for (const [index, entry, focused] of [
      [2, "Sharing…", "panel"],
      [1, "Sharing…", "Search people"],
    ] as const) {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await fromMenu(page, index, entry);
      await expect(dialog(page)).toBeVisible();
      await page.clock.runFor(40);
      expect(await focus()).toBe("panel");
      await page.clock.runFor(200);
      expect(await focus()).toBe(focused);
      await page.clock.resume();
      await page.keyboard.press("Escape");
      await expect(dialog(page)).toHaveCount(0);
    }
  });

  // The server lists the people to pick without the user, and names everybody, the user too.
  const alone = { [ME.id]: ME.name };
  for (const [status, members, names, line] of [
    ["online", [{ id: ME.id, name: ME.name }], NAMES, "Nobody found"],
    ["online", [], alone, "Nobody found"],
    ["connecting", [], alone, "Nobody found"],
    ["denied", [], {}, "Your account isn't in the group that can share workspaces."],
    ["offline", [], {}, "Can't reach the tasklark server."],
    ["connecting", [], {}, "Loading people…"],
  ] as const) {
    test(`an empty people list under ${status} (${Object.keys(names).length} names) says: ${line}`, async ({
      page,
    }) => {
      await start(page, { members: [...members], names });
      await publish(page, { status });
      await fromMenu(page, 0, "Share…");
      await expect(peopleNames(page)).toHaveText([line]);
    });
  }

  test("Escape and a click on the backdrop close it; it starts afresh each time", async ({ page }) => {
    await start(page);
    await fromMenu(page, 0, "Share…");
    await dialog(page).getByRole("checkbox").first().check();
    await page.keyboard.press("Escape");
    await expect(dialog(page)).toHaveCount(0);
    await fromMenu(page, 0, "Share…");
    await expect(dialog(page).getByRole("checkbox").first()).not.toBeChecked();
    await page.mouse.click(5, 5);
    await expect(dialog(page)).toHaveCount(0);
    // While it was open the window's keys waited: Ctrl+F opened no search.
    await fromMenu(page, 0, "Share…");
    // Keys go to the dialog once it is there, as a user's would.
    await expect(dialog(page).getByPlaceholder("Search people")).toBeFocused();
    await page.keyboard.press("Control+f");
    await page.keyboard.press("Escape");
    await expect(dialog(page)).toHaveCount(0);
    await expect(page.locator(".search-field")).toHaveCount(0);
    expect(await calls(page)).toEqual([]);
  });

  test("nobody signed in: Share… signs in first, then the dialog opens", async ({ page }) => {
    await start(page, { signedIn: false });
    await fromMenu(page, 0, "Share…");
    await expect(dialog(page)).toHaveAccessibleName("Share “Home”");
    expect(await calls(page)).toEqual([["signIn"]]);
  });

  test("nobody signed in and the sign-in fails: only the notice shows", async ({ page }) => {
    await start(page, { signedIn: false, outcomes: { signIn: "network" } });
    await fromMenu(page, 0, "Share…");
    const notice = page.getByRole("alertdialog");
    await expect(notice).toContainText("Sign-in didn't work");
    await expect(notice).toContainText("Can't reach the tasklark server.");
    await expect(dialog(page)).toHaveCount(0);
    // A later sign-in does not bring the dialog back.
    await notice.getByRole("button", { name: "OK" }).click();
    await publish(page, { account: ME, status: "online" });
    await expect(page.getByRole("dialog")).toHaveCount(0);
  });

  test("it hides while nobody is signed in, says why, leaves the keys to the window, and shows again when the account is back", async ({
    page,
  }) => {
    await start(page);
    await fromMenu(page, 1, "Sharing…");
    await expect(dialog(page)).toBeVisible();
    await publish(page, { account: null, status: "signInRequired" });
    await expect(dialog(page)).toHaveCount(0);
    // The user is told why it went; once that is read, the main window's keys work again.
    const notice = page.getByRole("alertdialog");
    await expect(notice).toHaveAccessibleName("Sign-in expired");
    await expect(notice).toContainText("Sharing “Team” was closed.");
    await notice.getByRole("button", { name: "OK" }).click();
    await expect(notice).toHaveCount(0);
    await page.keyboard.press("Control+f");
    await expect(page.getByRole("searchbox")).toBeFocused();
    await page.keyboard.press("Escape");
    await publish(page, { account: ME, status: "online" });
    await expect(dialog(page)).toHaveAccessibleName("“Team”");
  });

  test("it stays on its workspace when a remote change moves the list, and closes when its workspace goes", async ({
    page,
  }) => {
    await start(page, { current: 1 });
    await fromMenu(page, 0, "Share…");
    await expect(dialog(page)).toHaveAccessibleName("Share “Home”");
    // A shared workspace arrives in front of it, and the workspace itself is edited by a quick-add.
    await page.evaluate(() => {
      const input = window.__sync?.input();
      input?.applyRemote((list) => [
        {
          name: "Arrived",
          todos: [],
          pinned: true,
          shared: { id: "s-new", owner: "u-ann", members: ["u-ann", "u-me"] },
        },
        ...list,
      ]);
      window.__store?.addTodoTo(1, { text: "Quick one" });
    });
    await expect(dialog(page)).toHaveAccessibleName("Share “Home”");
    await dialog(page).getByRole("checkbox").first().check();
    await dialog(page).getByRole("button", { name: "Share" }).click();
    expect(await calls(page)).toEqual([["share", "Home", ["u-ann"]]]);

    await fromMenu(page, 3, "Sharing…");
    await expect(dialog(page)).toHaveAccessibleName("“Club”");
    await page.evaluate(() =>
      window.__sync?.input().applyRemote((list) => list.filter((ws) => ws.shared?.id !== "s-club")),
    );
    await expect(dialog(page)).toHaveCount(0);
  });
});

test.describe("notices", () => {
  for (const [unsynced, ending] of [
    [0, "come back when you sign in again."],
    [1, "1 change hasn't synced yet and will be lost."],
    [4, "4 changes haven't synced yet and will be lost."],
  ] as const) {
    test(`signing out with ${unsynced} unsynced changes`, async ({ page }) => {
      await start(page);
      await page.evaluate((n) => {
        if (window.__sync) window.__sync.unsyncedCount = n;
      }, unsynced);
      await page.locator("#ellipsis-menu-btn").click();
      await page.getByRole("menuitem", { name: /Me Myself/ }).click();
      const question = page.getByRole("alertdialog");
      await expect(question).toHaveAccessibleName("Sign out?");
      await expect(question.locator("p")).toHaveText(new RegExp(`${ending.replace(/[.]/g, "\\.")}$`));
      await question.getByRole("button", { name: "Sign out" }).click();
      expect(await calls(page)).toEqual([["signOut"]]);
    });
  }

  test("a failed sign-out says so and keeps the account", async ({ page }) => {
    await start(page, { outcomes: { signOut: "http500" } });
    await page.locator("#ellipsis-menu-btn").click();
    await page.getByRole("menuitem", { name: /Me Myself/ }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Sign out" }).click();
    const notice = page.getByRole("alertdialog");
    await expect(notice).toHaveAccessibleName("Couldn't sign out");
    await expect(notice).toContainText("The tasklark server couldn't do that (500).");
  });

  for (const [owner, subtitle] of [
    ["u-own", "Olga Owner deleted it or removed you from it."],
    ["u-stranger", "Its owner deleted it or removed you from it."],
  ] as const) {
    test(`the removed notice names the owner (${owner})`, async ({ page }) => {
      await start(page);
      await page.evaluate((owner) => window.__sync?.input().onRemoved("Club", owner), owner);
      const notice = page.getByRole("alertdialog");
      await expect(notice).toHaveAccessibleName("“Club” is no longer shared with you");
      await expect(notice).toContainText(subtitle);
    });
  }
});

// The screenshots stay in this file: their output folder is named for it.
test("screenshots of the share dialog and of presence avatars", async ({ page }) => {
  await start(page, { current: 1 });
  await publish(page, {
    presence: {
      "s-team": [
        { user: "u-ann", todo: 11 },
        { user: "u-cy", todo: 11 },
        { user: "u-bob", todo: 12 },
      ],
      "s-club": [{ user: "u-bob", todo: null }],
    },
  });
  await expect.poll(() => avatarsAt(page, 11)).toEqual(["AL", "CY"]);
  await page.screenshot({ path: test.info().outputPath("presence.png") });
  await fromMenu(page, 1, "Sharing…");
  await dialog(page).getByRole("checkbox").nth(1).check();
  await expect(dialog(page).getByRole("button", { name: "Save" })).toBeEnabled();
  await page.screenshot({ path: test.info().outputPath("share-owner.png") });
  await page.keyboard.press("Escape");
  await fromMenu(page, 2, "Sharing…");
  await expect(dialog(page)).toHaveAccessibleName("“Club”");
  await page.screenshot({ path: test.info().outputPath("share-member.png") });
});

test("marks tell apart: someone at a to-do is a ring, its assignee a filled disc; an unticked box shows on dark", async ({
  page,
}) => {
  const assigned = {
    ...team,
    todos: [todo(10, "Plan the offsite", { assignee: "u-ann" }), todo(12, "Budget")],
  };
  await start(page, { workspaces: [assigned, home] });
  await publish(page, { presence: { "s-team": [{ user: "u-ann", todo: 10 }] } });
  await expect.poll(() => avatarsAt(page, 10)).toEqual(["AL"]);
  const look = (selector: string) =>
    page.locator(`.todo-item[data-id="10"] ${selector}`).evaluate((el) => {
      const style = getComputedStyle(el);
      return { background: style.backgroundColor, text: style.color };
    });
  const present = await look(".todo-presence .presence-avatar");
  const assignee = await look(".assign-btn .presence-avatar");
  expect(present.background).not.toEqual(assignee.background);
  expect(present.text).toEqual(assignee.background);
  await page.screenshot({ path: test.info().outputPath("presence-and-assignee.png") });

  await fromMenu(page, 1, "Share…");
  const box = dialog(page).getByRole("checkbox").first();
  await expect(box).not.toBeChecked();
  // The unticked box's edge stands out from the dialog: not the engine's near-black square.
  const edge = await box.evaluate((el) => getComputedStyle(el).borderTopColor);
  const [r = 0, g = 0, b = 0] = (edge.match(/\d+/g) ?? []).map(Number);
  expect(0.2126 * r + 0.7152 * g + 0.0722 * b).toBeGreaterThan(90);
  await box.check();
  await expect(box).toBeChecked();
  await page.screenshot({ path: test.info().outputPath("share-boxes.png") });
});
