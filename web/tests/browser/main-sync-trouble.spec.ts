// Shared workspaces under trouble, in whole main windows with the real sync engine against the real
// sync server: a text one step past the server's cap refused at the field, and one the server refuses
// taken back with words; one workspace's failing sends beside another's queue.
import { expect, test, type Page } from "@playwright/test";
import { todo } from "./main-helpers";
import {
  MAIN_SYNC_ORIGIN,
  field,
  focusWindow,
  names,
  openWindow,
  person as personOf,
  question,
  share,
  tab,
  team as teamOf,
  textsIn,
  unsynced,
  type Person,
} from "./mainSync";
import { serverAndBrowser } from "./serverAndBrowser";

// Each test drives two whole windows and the server, one user step after another.
test.setTimeout(90_000);

const live = serverAndBrowser(MAIN_SYNC_ORIGIN);

const person = (name: string) => personOf(name, test.info().testId);
const open = (who: Person, workspaces: unknown[]): Promise<Page> =>
  openWindow(live.browser, live.server, who, workspaces);

const team = (todos: unknown[]) => teamOf(live.browser, live.server, test.info().testId, todos);

test("a 25,000-character text is refused at the field; a change the server refuses is taken back with words", async () => {
  const { annPage, boPage } = await team([todo(1, "Plan"), todo(2, "Call"), todo(3, "Book")]);
  await field(annPage, 1).fill("y".repeat(25_000));
  const notice = question(annPage);
  await expect(notice).toContainText("This todo is too long to share");
  await expect(notice).toContainText(
    "The text would have 25,000 characters, and a todo in a shared workspace can have at most 20,000. The change wasn't made.",
  );
  await notice.getByRole("button", { name: "OK" }).click();
  await expect(field(annPage, 1)).toHaveValue("Plan");
  expect(await unsynced(annPage)).toBe(0);

  // Past the field (as an older copy of the program might send it), the server refuses it: only that
  // change goes, the one beside it arrives, and the user reads why.
  await annPage.evaluate(() => {
    window.__store?.updateTodoText(2, "z".repeat(25_000));
    window.__store?.updateTodoText(3, "Book the hall");
  });
  await expect(notice).toContainText("A change to “Team” couldn't be saved");
  await expect(notice).toContainText("The tasklark server refused it, so it was taken back:");
  await expect.poll(() => textsIn(annPage, "Team")).toEqual(["Plan", "Call", "Book the hall"]);
  await focusWindow(boPage);
  await expect.poll(() => textsIn(boPage, "Team")).toEqual(["Plan", "Call", "Book the hall"]);
});

test("a second shared workspace keeps syncing while every send of the first fails", async () => {
  const ann = person("Ann Archer");
  const bo = person("Bo Baker");
  const boPage = await open(bo, [{ name: "Bo's own", todos: [] }]);
  const annPage = await open(ann, [
    { name: "First", todos: [todo(1, "One")] },
    { name: "Second", todos: [todo(2, "Two")] },
  ]);
  await share(annPage, 0, [bo]);
  await share(annPage, 1, [bo]);
  await expect.poll(() => names(boPage)).toEqual(["Bo's own", "First", "Second"]);
  const first = await annPage.evaluate(() => window.__store?.getState().workspaces[0]?.shared?.id);
  await annPage.context().route(`**/api/workspaces/${first}/ops`, (route) => route.abort());

  await tab(annPage, 0).click();
  await field(annPage, 1).click();
  await annPage.keyboard.press("End");
  await annPage.keyboard.type(" stuck");
  await expect.poll(() => unsynced(annPage)).toBeGreaterThan(0);
  await tab(annPage, 1).click();
  await field(annPage, 2).click();
  await annPage.keyboard.press("End");
  await annPage.keyboard.type(" through");
  await expect.poll(() => textsIn(boPage, "Second")).toEqual(["Two through"]);
  expect(await textsIn(boPage, "First")).toEqual(["One"]);

  await annPage.context().unroute(`**/api/workspaces/${first}/ops`);
  await annPage.evaluate(() => window.dispatchEvent(new Event("focus")));
  await expect.poll(() => unsynced(annPage), { timeout: 40_000 }).toBe(0);
  await expect.poll(() => textsIn(boPage, "First")).toEqual(["One stuck"]);
});
