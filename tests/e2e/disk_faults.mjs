// Writes that cannot be kept, in the real program (the test build on a virtual display, a profile
// each): the data folder on a small filesystem that fills up, page-store/ read-only, the whole data
// folder read-only (bind mounts; the tests run as root, as CI does). The previous copy stays, the
// user is told without losing the keyboard, the change goes to disk once it can, and after a
// restart the to-dos are all there; a picture of each window is kept.
// Usage: node disk_faults.mjs <tasklark-test> <output folder>
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { benchTodos } from "../../tools/bench/seed.mjs";
import { until } from "../../tools/demo/driver.mjs";
import { focusTodo, localStorageHas, readHostCopyFile, shownTodos, startRun, writeHostCopy } from "./profile.mjs";

const run = await startRun();
const { out, check, attempt, checks } = run;
const mounts = [];

const mount = (...args) => execFileSync("mount", args);
function readOnly(folder) {
  mount("--bind", folder, folder);
  mounts.push(folder);
  mount("-o", "remount,bind,ro", folder);
}
// Writable again while the program runs (it holds files open there): the mount stays until the end.
const writable = (folder) => mount("-o", "remount,bind,rw", folder);

const notice = (copy) =>
  copy.evaluate(`return document.querySelector('[data-testid="save-notice"]')?.textContent ?? null`);
const first = async (copy) => (await shownTodos(copy))[0];
const hostHas = (copy, text) => readHostCopyFile(copy, "workspaces")?.includes(text) ?? false;

function profile(name, dataOn) {
  const copy = run.profile(name);
  if (dataOn) dataOn(path.join(copy.folder, "data"));
  writeHostCopy(copy, "workspaces", JSON.stringify([{ name: "TODO", todos: benchTodos(5) }]), 1);
  return copy;
}

/** Keys typed into the first to-do; answers once its field shows them. */
async function type(copy, text) {
  await copy.focus();
  await focusTodo(copy, 10);
  const before = await first(copy);
  await copy.type(text);
  await until(20, async () => (await first(copy)) === before + text, "the keys in the field");
}

/** While the host cannot write: the keys stay, the caret too, and the notice says what to do. */
async function toldWhileTyping(copy, name, text, words) {
  await attempt(`${name}: keys typed`, () => type(copy, text));
  const said = await attempt(`${name}: the notice`, () => until(20, () => notice(copy), "the notice"));
  check(`${name}: the notice says what is wrong and what to do`, words.test(said ?? ""), said);
  check(
    `${name}: the to-do keeps the focus`,
    await copy.evaluate(`return document.activeElement?.closest('[data-id="10"]') !== null`),
  );
  check(`${name}: no dialog`, (await copy.evaluate(`return document.querySelectorAll('[role="alertdialog"]').length`)) === 0);
  await copy.screenshot(path.join(out, `${name}${text.trim()}-told.png`)).catch(() => {});
}

async function restartShows(copy, name, expected) {
  await attempt(`${name}: killed and started again`, async () => {
    await copy.kill();
    await copy.restart();
  });
  const shown = await attempt(`${name}: the list`, () => until(60, () => first(copy), "the list"));
  check(`${name}: the to-dos after the restart`, shown === expected, shown);
  await copy.screenshot(path.join(out, `${name}.png`)).catch(() => {});
}

const root = "root 0 #tag";
try {
  // The data folder on an 8 MB filesystem, filled up by something else.
  {
    const name = "full";
    const copy = profile(name, (data) => mount("-t", "tmpfs", "-o", "size=8m,mode=0700", "tmpfs", data) && mounts.push(data));
    const filler = path.join(copy.folder, "data", "filler");
    // Big blocks, then pages (what tmpfs hands out): not a page is left for any file.
    const fill = () => {
      for (const [file, block] of [[filler, "64k"], [`${filler}-pages`, "4k"]])
        try {
          execFileSync("dd", ["if=/dev/zero", `of=${file}`, `bs=${block}`], { stdio: "ignore" });
        } catch {
          // dd ends with "No space left on device": the disk is full.
        }
    };
    await attempt(`${name}: started`, () => copy.restart());
    await attempt(`${name}: A typed`, () => type(copy, " A"));
    await attempt(`${name}: A kept`, () => until(20, () => hostHas(copy, " A"), "A on the host"));
    fill();
    await toldWhileTyping(copy, name, " B", /disk is full.*free some space/i);
    check(`${name}: the previous copy stays`, hostHas(copy, `${root} A"`), readHostCopyFile(copy, "workspaces")?.slice(0, 80));
    // Restarted while still full: the last copy kept.
    await restartShows(copy, `${name} while full`, `${root} A`);
    await toldWhileTyping(copy, name, " C", /disk is full/i);
    for (const file of [filler, `${filler}-pages`]) fs.rmSync(file);
    await attempt(`${name}: saved once there is room`, () => until(30, () => hostHas(copy, " A C"), "A C on the host"));
    await attempt(`${name}: the notice goes`, () => until(20, async () => (await notice(copy)) === null, "no notice"));
    await restartShows(copy, name, `${root} A C`);
  }

  // page-store/ read-only: the web engine still saves, the host cannot.
  {
    const name = "store-read-only";
    const copy = profile(name);
    const store = path.join(copy.data, "page-store");
    await attempt(`${name}: started`, () => copy.restart());
    await attempt(`${name}: A typed`, () => type(copy, " A"));
    await attempt(`${name}: A kept`, () => until(20, () => hostHas(copy, " A"), "A on the host"));
    readOnly(store);
    await toldWhileTyping(copy, name, " B", /cannot write to .*page-store.*writable/i);
    await attempt(`${name}: B in local storage on disk`, () =>
      until(30, () => localStorageHas(copy, " A B"), "B in local storage"),
    );
    // The older host copy does not stand in for the newer one.
    await restartShows(copy, `${name} still read-only`, `${root} A B`);
    writable(store);
    await attempt(`${name}: saved once writable`, () => until(30, () => hostHas(copy, " A B"), "B on the host"));
    await restartShows(copy, name, `${root} A B`);
  }

  // The whole data folder read-only at start.
  {
    const name = "data-read-only";
    const copy = profile(name);
    await attempt(`${name}: started`, () => copy.restart());
    await attempt(`${name}: A typed`, () => type(copy, " A"));
    await attempt(`${name}: A kept`, () => until(20, () => hostHas(copy, " A"), "A on the host"));
    await attempt(`${name}: killed`, () => copy.kill());
    readOnly(copy.data);
    await attempt(`${name}: started read-only`, () => copy.restart());
    const shown = await attempt(`${name}: the list`, () => until(60, () => first(copy), "the list"));
    check(`${name}: the list on disk is shown`, shown === `${root} A`, shown);
    await toldWhileTyping(copy, name, " B", /cannot write to .*writable/i);
    writable(copy.data);
    await attempt(`${name}: saved once writable`, () => until(30, () => hostHas(copy, " A B"), "B on the host"));
    await restartShows(copy, name, `${root} A B`);
  }
} finally {
  await run.stop();
  for (const folder of [...mounts].reverse()) execFileSync("umount", ["-l", folder]);
}

checks.finish(["full/program.log", "store-read-only/program.log", "data-read-only/program.log"]);
