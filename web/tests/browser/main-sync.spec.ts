// Two people, each in the whole main window with the real sync engine, against the real sync server
// over HTTPS: sharing from the menus and the share dialog, live edits, presence, the server going
// away and coming back, and the notices. Each test has people of its own, so the server's directory
// of earlier tests does not change what the share dialog lists.
import { expect, test, type Page } from "@playwright/test";
import { todo, waitShown } from "./main-helpers";
import {
  MAIN_SYNC_ORIGIN,
  accountHint,
  avatarsAt,
  dialog,
  field,
  focusWindow,
  fromMenu,
  names,
  openWindow,
  person as personOf,
  question,
  share,
  tab,
  unsynced,
  type Person,
} from "./mainSync";
import { serverAndBrowser } from "./serverAndBrowser";

// Each test drives two or three whole windows and the server, one user step after another.
test.setTimeout(60_000);

const live = serverAndBrowser(MAIN_SYNC_ORIGIN);

const person = (name: string) => personOf(name, test.info().testId);
const open = (who: Person, workspaces: unknown[]): Promise<Page> =>
  openWindow(live.browser, live.server, who, workspaces);

test("an edit typed in one window appears in the other; presence follows the focus and leaves when the page hides", async () => {
  const bo = person("Bo Baker");
  const ann = person("Ann Archer");
  const boPage = await open(bo, [{ name: "Bo's own", todos: [todo(100, "Mine")] }]);
  const annPage = await open(ann, [{ name: "Team", todos: [todo(1, "Plan"), todo(2, "Call")] }]);
  await share(annPage, 0, [bo]);
  await expect.poll(() => names(boPage)).toEqual(["Bo's own", "Team"]);
  await tab(boPage, 1).click();
  await expect(field(boPage, 1)).toHaveValue("Plan");

  await field(annPage, 1).click();
  await annPage.keyboard.press("End");
  const started = Date.now();
  await annPage.keyboard.type(" the offsite");
  await expect(field(boPage, 1)).toHaveValue("Plan the offsite");
  const elapsed = Date.now() - started;
  test
    .info()
    .annotations.push({ type: "typing in one window → text in the other", description: `${elapsed} ms` });

  // Ann is at to-do 1: Bo sees her initials there and on the tab.
  await expect(avatarsAt(boPage, 1)).toHaveText(["AA"]);
  await expect(tab(boPage, 1).locator(".presence-avatar")).toHaveText(["AA"]);
  await field(boPage, 2).click();
  await expect(avatarsAt(annPage, 2)).toHaveText(["BB"]);
  await boPage.keyboard.press("End");
  await boPage.keyboard.type(" the venue");
  await expect(field(annPage, 2)).toHaveValue("Call the venue");

  await annPage.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await expect(avatarsAt(boPage, 1)).toHaveCount(0);
  await expect(tab(boPage, 1).locator(".presence-avatar")).toHaveCount(0);
  await expect(avatarsAt(annPage, 2)).toHaveText(["BB"]);
});

test("the share dialog lists someone who signed in after the owner's window last asked the server", async () => {
  const nia = person("Nia Nash");
  const oli = person("Oli Orr");
  const niaPage = await open(nia, [{ name: "Plans", todos: [] }]);
  await open(oli, [{ name: "Oli's own", todos: [] }]);
  await fromMenu(niaPage, 0, "Share…");
  await expect(dialog(niaPage).getByRole("checkbox", { name: oli.name })).toBeVisible();
});

test("with the server's port closed past the hub's first reconnects, edits typed before, during and through a reload arrive when it opens", async () => {
  const cy = person("Cy Cole");
  const di = person("Di Dunn");
  const cyPage = await open(cy, [{ name: "Cy's own", todos: [] }]);
  const diPage = await open(di, [{ name: "Garden", todos: [todo(7, "Seeds")] }]);
  await share(diPage, 0, [cy]);
  await expect.poll(() => names(cyPage)).toEqual(["Cy's own", "Garden"]);
  await tab(cyPage, 1).click();
  let failedNegotiations = 0;
  diPage.on("requestfailed", (request) => {
    if (request.url().includes("/api/changes/negotiate")) failedNegotiations += 1;
  });

  await live.server.stop();
  try {
    await field(diPage, 7).click();
    await diPage.keyboard.press("End");
    await diPage.keyboard.type(" and bulbs");
    await expect.poll(() => unsynced(diPage)).toBeGreaterThan(0);
    await expect.poll(() => accountHint(diPage, di)).toBe("Offline · Sign out");
    // Past the hub's first reconnect delays (1, 2 and 4 s): three of its tries have failed.
    await expect.poll(() => failedNegotiations, { timeout: 30_000 }).toBeGreaterThanOrEqual(3);
    await field(diPage, 7).click();
    await diPage.keyboard.press("End");
    await diPage.keyboard.type(", tulips");
    await expect(field(diPage, 7)).toHaveValue("Seeds and bulbs, tulips");

    await diPage.reload();
    await waitShown(diPage);
    await expect(field(diPage, 7)).toHaveValue("Seeds and bulbs, tulips");
    expect(await unsynced(diPage)).toBeGreaterThan(0);
  } finally {
    await live.server.restart();
  }
  await focusWindow(diPage);
  await expect.poll(() => unsynced(diPage)).toBe(0);
  await focusWindow(cyPage);
  await expect(field(cyPage, 7)).toHaveValue("Seeds and bulbs, tulips");
});

test("an owner takes a member out: the member is told who did it, and the workspace goes", async () => {
  const eve = person("Eve Eden");
  const fay = person("Fay Ford");
  const gus = person("Gus Gray");
  const fayPage = await open(fay, [{ name: "Fay's own", todos: [] }]);
  const gusPage = await open(gus, [{ name: "Gus's own", todos: [] }]);
  const evePage = await open(eve, [{ name: "Crew", todos: [todo(30, "Rota")] }]);
  await share(evePage, 0, [fay, gus]);
  await expect.poll(() => names(fayPage)).toEqual(["Fay's own", "Crew"]);
  await expect.poll(() => names(gusPage)).toEqual(["Gus's own", "Crew"]);

  await fromMenu(evePage, 0, "Sharing…");
  await dialog(evePage).getByRole("checkbox", { name: gus.name }).uncheck();
  await dialog(evePage).getByRole("button", { name: "Save" }).click();
  await expect(dialog(evePage)).toHaveCount(0);
  await expect(question(gusPage)).toHaveAccessibleName("“Crew” is no longer shared with you");
  await expect(question(gusPage)).toContainText(`${eve.name} deleted it or removed you from it.`);
  await expect.poll(() => names(gusPage)).toEqual(["Gus's own"]);
  await expect.poll(() => names(fayPage)).toEqual(["Fay's own", "Crew"]);
});

test("a member who left and was added again is told when it is deleted for everyone, not of the leave", async () => {
  const jo = person("Jo Jones");
  const kit = person("Kit King");
  const kitPage = await open(kit, [{ name: "Kit's own", todos: [] }]);
  const joPage = await open(jo, [
    { name: "Crew", todos: [todo(30, "Rota")] },
    { name: "Solo", todos: [] },
  ]);
  await share(joPage, 0, [kit]);
  await expect.poll(() => names(kitPage)).toEqual(["Kit's own", "Crew"]);

  await fromMenu(kitPage, 1, "Leave");
  await question(kitPage).getByRole("button", { name: "Leave" }).click();
  await expect.poll(() => names(kitPage)).toEqual(["Kit's own"]);
  await expect(question(kitPage)).toHaveCount(0);
  // Jo's dialog offers Kit again.
  await focusWindow(joPage);
  await fromMenu(joPage, 0, "Sharing…");
  await expect(dialog(joPage).getByRole("checkbox", { name: kit.name })).not.toBeChecked();
  await dialog(joPage).getByRole("checkbox", { name: kit.name }).check();
  await dialog(joPage).getByRole("button", { name: "Save" }).click();
  await expect.poll(() => names(kitPage)).toEqual(["Kit's own", "Crew"]);

  await fromMenu(joPage, 0, "Delete for everyone");
  await question(joPage).getByRole("button", { name: "Delete" }).click();
  await expect.poll(() => names(joPage)).toEqual(["Solo"]);
  await expect(question(kitPage)).toHaveAccessibleName("“Crew” is no longer shared with you");
  await expect.poll(() => names(kitPage)).toEqual(["Kit's own"]);
});

test("stop sharing keeps the workspace for its owner as a local one and takes it from the member", async () => {
  const lea = person("Lea Lane");
  const max = person("Max Moss");
  const maxPage = await open(max, [{ name: "Max's own", todos: [] }]);
  const leaPage = await open(lea, [{ name: "Solo", todos: [todo(40, "Notes")] }]);
  await share(leaPage, 0, [max]);
  await expect.poll(() => names(maxPage)).toEqual(["Max's own", "Solo"]);

  await fromMenu(leaPage, 0, "Sharing…");
  await dialog(leaPage).getByRole("button", { name: "Stop sharing" }).click();
  await expect(dialog(leaPage)).toHaveCount(0);
  await expect(question(maxPage)).toHaveAccessibleName("“Solo” is no longer shared with you");
  await expect.poll(() => names(maxPage)).toEqual(["Max's own"]);
  await expect.poll(() => names(leaPage)).toEqual(["Solo"]);
  await expect(field(leaPage, 40)).toHaveValue("Notes");
  expect(await leaPage.evaluate(() => window.__store?.getState().workspaces[0]?.shared)).toBeUndefined();
});

test("signing out with changes the server has not got says how many are lost, and then offers a sign-in to share", async () => {
  const hal = person("Hal Hart");
  const ivy = person("Ivy Inch");
  await open(ivy, [{ name: "Ivy's own", todos: [] }]);
  const halPage = await open(hal, [
    { name: "Home", todos: [] },
    { name: "Band", todos: [todo(50, "Setlist")] },
  ]);
  await share(halPage, 1, [ivy]);
  await tab(halPage, 1).click();
  await live.server.stop();
  try {
    await field(halPage, 50).click();
    await halPage.keyboard.press("End");
    await halPage.keyboard.type("!");
    await expect.poll(() => unsynced(halPage)).toBe(1);
    await halPage.locator("#ellipsis-menu-btn").click();
    await halPage.getByRole("menuitem", { name: new RegExp(hal.name) }).click();
    await expect(question(halPage)).toHaveAccessibleName("Sign out?");
    await expect(question(halPage)).toContainText("1 change hasn't synced yet and will be lost.");
    await question(halPage).getByRole("button", { name: "Sign out" }).click();
    await expect.poll(() => names(halPage)).toEqual(["Home"]);
    expect(await unsynced(halPage)).toBe(0);
    // Nothing shared is left: an ordinary sign-out, not a sign-in that lapsed.
    await halPage.locator("#ellipsis-menu-btn").click();
    await expect(halPage.getByRole("menuitem", { name: /Sign in to share/ })).toBeVisible();
    await expect(halPage.getByRole("menuitem", { name: /Sign in again/ })).toHaveCount(0);
  } finally {
    await live.server.restart();
  }
});
