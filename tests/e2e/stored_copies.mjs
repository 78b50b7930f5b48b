// What the program starts from when its copies of the to-do list are big or damaged, in the real
// program (the test build on a virtual display, a profile each): the host's copy too big for local
// storage, a host copy that is garbage or cut short beside a good list in local storage. After
// each, the to-dos are all there after a restart, and a picture of the window is kept.
// Usage: node stored_copies.mjs <tasklark-test> <output folder>
import path from "node:path";
import { bigListText } from "../../tools/bench/seed.mjs";
import { until } from "../../tools/demo/driver.mjs";
import {
  focusTodo,
  localStorageHas,
  readHostCopyFile,
  shownTodos,
  startRun,
  writeHostCopy,
} from "./profile.mjs";

const run = await startRun();
const { out, check, attempt, checks } = run;

const listOf = bigListText;
const notice = (copy) =>
  copy.evaluate(`return document.querySelector('[data-testid="save-notice"]')?.textContent ?? null`);
const focusedIsTodo = (copy, id) =>
  copy.evaluate(`return document.activeElement === document.querySelector('[data-id="${id}"] .todo-text')`);

/** Types into the first to-do as a user does; answers once the host's copy holds the text. */
async function typeIntoFirst(copy, text) {
  await copy.focus();
  await focusTodo(copy, 10);
  await copy.type(text);
  await until(30, () => readHostCopyFile(copy, "workspaces")?.includes(text), "the host's copy to hold the keys");
}

async function restartShows(copy, what, expected) {
  await copy.kill();
  await copy.restart();
  const shown = await until(60, async () => (await shownTodos(copy))[0], `${what}: the list after a restart`);
  check(`${what}: the first to-do after a restart`, shown === expected, shown);
  await copy.screenshot(path.join(out, `${copy.name}.png`));
}

const cases = [];

// 60,000 to-dos, 7.8 MB: more than local storage takes (5,242,880 UTF-16 units an origin).
cases.push(async () => {
  const copy = run.profile("big");
  const text = listOf(60_000);
  check("the big list is past the quota", text.length > 5_242_880, text.length);
  writeHostCopy(copy, "workspaces", text, 1);
  await attempt("big: the window shows", () => copy.restart());
  const shown = await attempt("big: the list", () => shownTodos(copy));
  check("big: the list is drawn", shown?.[0] === "root 0 #tag", shown?.slice(0, 3));
  await attempt("big: keys typed", () => typeIntoFirst(copy, " and tea"));
  // The refusal of local storage is the host's business: no dialog, the caret stays.
  check("big: no dialog", (await copy.evaluate(`return document.querySelectorAll('[role="alertdialog"]').length`)) === 0);
  check("big: the to-do keeps the focus", await focusedIsTodo(copy, 10));
  check("big: no notice", (await notice(copy)) === null, await notice(copy));
  await attempt("big: restarted", () => restartShows(copy, "big", "root 0 #tag and tea"));
});

// A good list in local storage, the host's copy damaged: garbage, or a big list cut short.
for (const [name, count, damage] of [
  ["garbage", 5, () => "\u0000\u0007 not a list"],
  ["cut", 23_000, (good) => good.slice(0, Math.floor(good.length / 2))],
]) {
  cases.push(async () => {
    const copy = run.profile(name);
    const good = listOf(count);
    await attempt(`${name}: first start`, () => copy.restart());
    // Local storage as an earlier run left it, then the host's copy spoilt on disk.
    await attempt(`${name}: local storage seeded`, () =>
      copy.evaluate(`localStorage.setItem("workspaces", ${JSON.stringify(good)}); return true`),
    );
    await attempt(`${name}: local storage on disk`, async () => {
      // The web engine writes local storage to disk in batches: its database shows the list.
      await until(30, () => localStorageHas(copy, "grandchild 0"), "local storage on disk");
    });
    await attempt(`${name}: ended`, () => copy.kill());
    const damaged = damage(good);
    writeHostCopy(copy, "workspaces", damaged, 99);
    await attempt(`${name}: started again`, () => copy.restart());
    const shown = await attempt(`${name}: the list`, () => shownTodos(copy));
    check(`${name}: local storage's list is shown`, shown?.[0] === "root 0 #tag", shown?.slice(0, 3));
    const said = await notice(copy);
    check(`${name}: the user is told`, /could not be read/.test(said ?? ""), said);
    await attempt(`${name}: the damaged copy kept aside`, () =>
      until(30, () => readHostCopyFile(copy, "workspacesBackup") === damaged, "the backup"),
    );
    await attempt(`${name}: the host's copy mended`, () =>
      until(30, () => readHostCopyFile(copy, "workspaces") === good, "the good list on the host"),
    );
    await attempt(`${name}: keys typed`, () => typeIntoFirst(copy, " and tea"));
    await attempt(`${name}: restarted`, () => restartShows(copy, name, "root 0 #tag and tea"));
    check(`${name}: nothing to tell after the restart`, (await notice(copy)) === null, await notice(copy));
  });
}

try {
  for (const run of cases) await run();
} finally {
  await run.stop();
}
checks.finish(["big/program.log", "garbage/program.log", "cut/program.log"]);
