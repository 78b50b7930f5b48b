// Sharing and presence in the main window, with a stand-in of the sync engine's hook (fixture
// main-sharing): the share dialog, the notices, the account row, the shared workspaces' menus and the
// presence marks.
import { expect, test, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";
import type { Outcome } from "./fixtures/main-sharing";

const ME = { id: "u-me", name: "Me Myself", username: "me@example.com" };
const PEOPLE = [
  { id: "u-me", name: "Me Myself" },
  { id: "u-ann", name: "Ann Lee" },
  { id: "u-bob", name: "Bob Stone" },
  { id: "u-cy", name: "Cy Young" },
];
const NAMES = {
  "u-me": "Me Myself",
  "u-ann": "Ann Lee",
  "u-bob": "Bob Stone",
  "u-cy": "Cy Young",
  "u-own": "Olga Owner",
};

const home = { name: "Home", todos: [todo(1, "Water plants")] };
const team = {
  name: "Team",
  todos: [todo(10, "Plan the offsite", { subtodos: [todo(11, "Book rooms")] }), todo(12, "Budget")],
  shared: { id: "s-team", owner: "u-me", members: ["u-me", "u-ann"] },
};
const club = {
  name: "Club",
  todos: [todo(20, "Pick a book")],
  shared: { id: "s-club", owner: "u-own", members: ["u-own", "u-me", "u-bob"] },
};

interface Setup {
  signedIn?: boolean;
  current?: number;
  workspaces?: unknown[];
  members?: { id: string; name: string }[];
  names?: Record<string, string>;
  outcomes?: Record<string, Outcome>;
}

async function start(page: Page, setup: Setup = {}) {
  await startMain(page, {
    url: fixture("main-sharing", "label=main"),
    storage: {
      workspaces: setup.workspaces ?? [home, team, club],
      currentWorkspaceIndex: setup.current ?? 0,
    },
  });
  await waitShown(page);
  await page.evaluate(
    ({ signedIn, members, names, me, outcomes }) => {
      const sync = window.__sync;
      if (!sync) throw new Error("no stand-in");
      Object.assign(sync.outcomes, outcomes);
      sync.publish({ members, names, ...(signedIn ? { account: me, status: "online" as const } : {}) });
    },
    {
      signedIn: setup.signedIn ?? true,
      members: setup.members ?? PEOPLE,
      names: setup.names ?? NAMES,
      me: ME,
      outcomes: setup.outcomes ?? {},
    },
  );
}

const calls = (page: Page) => page.evaluate(() => window.__sync?.calls);
const publish = (page: Page, change: Record<string, unknown>) =>
  page.evaluate((change) => window.__sync?.publish(change), change);
const dialog = (page: Page) => page.getByRole("dialog");
const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);
const menus = (page: Page) =>
  page.evaluate(() =>
    window.__tasklarkFake?.menus.map((menu) => menu.map((item) => ("text" in item ? item.text : "—"))),
  );

/** Chooses an entry of a tab's workspace menu. */
async function fromMenu(page: Page, index: number, entry: string) {
  await page.evaluate((entry) => window.__tasklarkFake?.chooseMenu([entry]), entry);
  await tab(page, index).click({ button: "right" });
}

/** The names in the people list, or its one line when it is empty. */
const peopleNames = (page: Page) => dialog(page).locator(".share-people :is(.share-name, .share-empty)");
const setOutcome = (page: Page, method: string, outcome: Outcome) =>
  page.evaluate(({ method, outcome }) => window.__sync?.setOutcome(method, outcome), { method, outcome });
/** The initials of the presence avatars drawn in the card of that to-do itself, not in its subtodos. */
const avatarsAt = (page: Page, id: number) =>
  page.evaluate(
    (id) =>
      [...document.querySelectorAll(".todo-presence .presence-avatar")]
        .filter((avatar) => avatar.closest(".todo-item")?.getAttribute("data-id") === String(id))
        .map((avatar) => avatar.textContent),
    id,
  );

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

test.describe("presence", () => {
  const presence = {
    "s-team": [
      { user: "u-ann", todo: 11 },
      { user: "u-bob", todo: null },
      { user: "u-cy", todo: 11 },
      { user: "u-ghost", todo: 12 },
    ],
    "s-club": [{ user: "u-bob", todo: 20 }],
  };

  test("marks on the tabs and at the to-dos, with names and Someone", async ({ page }) => {
    await start(page, { current: 1 });
    await publish(page, { presence });
    await expect(tab(page, 1).locator(".presence-avatar")).toHaveText(["AL", "BS", "+2"]);
    await expect(tab(page, 1).locator(".presence")).toHaveAttribute(
      "title",
      "Ann Lee · on “Book rooms”\nBob Stone · here\nCy Young · on “Book rooms”\nSomeone · on “Budget”",
    );
    await expect(tab(page, 2).locator(".presence-avatar")).toHaveText(["BS"]);
    await expect(tab(page, 0).locator(".presence")).toHaveCount(0);
    await expect.poll(() => avatarsAt(page, 11)).toEqual(["AL", "CY"]);
    await expect(page.locator('.todo-item[data-id="11"] .todo-presence .presence')).toHaveAttribute(
      "title",
      "Ann Lee and Cy Young are on this todo",
    );
    expect(await avatarsAt(page, 12)).toEqual(["S"]);
    expect(await avatarsAt(page, 10)).toEqual([]);
    // The workspace's to-dos can be assigned; a local one's cannot.
    await page.locator('.todo-item[data-id="12"] .assign-btn').click();
    await expect
      .poll(() => page.evaluate(() => window.__store?.getState().workspaces[1]?.todos[1]?.assignee))
      .toBe("u-me");
    await tab(page, 0).click();
    await expect(page.locator(".todo-item .assign-btn")).toHaveCount(0);
    await expect(page.locator(".todo-item .presence")).toHaveCount(0);

    await publish(page, { presence: {} });
    await expect(page.locator(".presence")).toHaveCount(0);
  });

  test("the location reported follows the focus, the workspace and the collapse", async ({ page }) => {
    await start(page, { current: 1 });
    const field = (id: number) => page.locator(`.todo-item[data-id="${id}"] :is(input, textarea)`).first();
    const last = () =>
      page.evaluate(() => JSON.parse(window.__sync?.locations.at(-1) ?? "undefined") as unknown);
    await expect.poll(last).toEqual({ workspace: "s-team", todo: null });
    await field(11).click();
    await expect.poll(last).toEqual({ workspace: "s-team", todo: 11 });
    await page.getByTestId("title-bar").dblclick();
    await expect.poll(last).toBeNull();
    await page.getByTestId("title-bar").dblclick();
    await expect.poll(last).toEqual({ workspace: "s-team", todo: null });
    await tab(page, 0).click();
    await expect.poll(last).toBeNull();
    // Show all with nothing focused is nowhere; a focused to-do of a shared workspace is there.
    await page.locator("#ellipsis-menu-btn").click();
    await page.getByRole("menuitemcheckbox", { name: /Show all todos/ }).click();
    await field(1).click();
    await expect.poll(last).toBeNull();
    await field(20).click();
    await expect.poll(last).toEqual({ workspace: "s-club", todo: 20 });
  });
});

test("typing in a shared to-do with people present draws again only that to-do and its ancestors", async ({
  page,
}) => {
  const root = todo(1, "root", { subtodos: [todo(2, "child", { subtodos: [todo(3, "grandchild")] })] });
  const others = Array.from({ length: 20 }, (_, i) => todo(10 + i, `other ${i}`));
  await start(page, { workspaces: [{ ...team, todos: [root, ...others] }, home] });
  await publish(page, { presence: { "s-team": [{ user: "u-ann", todo: 12 }] } });
  await expect.poll(() => avatarsAt(page, 12)).toEqual(["AL"]);
  const field = page.locator('.todo-item[data-id="3"] :is(input, textarea)').first();
  await field.click();
  await page.evaluate(() => window.__itemRenders?.reset());
  await page.keyboard.type("abcd");
  await expect(field).toHaveValue("grandchildabcd");
  await expect.poll(() => page.evaluate(() => window.__itemRenders?.count())).toBe(4 * 3);
});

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
