// The steps of the sharing demonstration in the real windows, as a user takes them: signing in from
// the options menu, sharing a workspace from its tab's menu and the share dialog, and opening the
// shared workspace's to-do in the other window. Shared by e2e.sharing and the latency benchmark.
import fs from "node:fs";
import path from "node:path";
import { until } from "./driver.mjs";

const byText = (selector, text) =>
  `(e) => e.matches(${JSON.stringify(selector)}) && e.textContent.includes(${JSON.stringify(text)})`;
const fieldOf = (id) => `document.querySelector('.todo-item[data-id="${id}"] :is(input, textarea)')`;

/** The account row of the options menu shows `name` (or any text of it); the menu is closed again. */
export async function accountRowShows(copy, name) {
  await copy.click(`(e) => e.id === "ellipsis-menu-btn"`);
  const row = await copy.waitFor(
    `[...document.querySelectorAll('[role="menuitem"]')].map((e) => e.textContent).find((t) => t.includes(${JSON.stringify(name)}))`,
    30,
  );
  await copy.key("Escape");
  await copy.waitFor(`!document.querySelector('[role="menuitem"]')`, 10);
  return row;
}

/** Options menu → "Sign in to share": the stand-in's browser signs in the copy's person. */
export async function signIn(copy, name) {
  await copy.click(`(e) => e.id === "ellipsis-menu-btn"`);
  await copy.click(byText('[role="menuitem"]', "Sign in to share"));
  // Signed in and known to the server: its first state has come (the page's directory of people,
  // which the host keeps).
  const directory = path.join(copy.folder, "data/com.velmora.tasklark/page-store/sharedDirectory");
  await until(120, () => fs.existsSync(directory), "the directory of people");
  return accountRowShows(copy, name);
}

/**
 * After the session ended with changes unsent: options menu → "Sign in again to sync", which signs in
 * at once (the changes wait for the account). Answers the account row then.
 */
export async function signInAgain(copy, name) {
  await copy.click(`(e) => e.id === "ellipsis-menu-btn"`);
  await copy.click(byText('[role="menuitem"]', "Sign in again to sync"));
  await copy.waitFor(`!document.querySelector('[role="menuitem"]')`, 10);
  return accountRowShows(copy, name);
}

/** Whether a menu of the host shows: a window of the program's kind that is a popup menu. */
async function menuShown(copy) {
  const found = await copy
    .run("xdotool", ["search", "--onlyvisible", "--classname", `^${copy.windowClass}$`])
    .catch(() => "");
  for (const id of found.split("\n").filter(Boolean)) {
    const type = await copy.run("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"]).catch(() => "");
    if (type.includes("_NET_WM_WINDOW_TYPE_POPUP_MENU")) return true;
  }
  return false;
}

/**
 * The owner writes a to-do `text` in its first workspace and shares it with the member: the tab's
 * menu (the host's own menu, chosen by keys), "Share…", the member's box in the share dialog
 * (saved as a picture to `picture` when given), "Share". Answers {id, name} of the shared to-do
 * list's to-do and workspace once the member's window lists the workspace.
 */
export async function shareWorkspace(owner, member, { text, memberName, picture }) {
  await owner.click(byText("button", "New todo"));
  await owner.waitFor(`document.activeElement?.matches(".todo-item :is(input, textarea)")`, 30);
  await owner.type(text);
  await owner.key("Return");
  const id = await owner.waitFor(
    `[...document.querySelectorAll(".todo-item")].find((e) => e.querySelector("input, textarea")?.value === ${JSON.stringify(text)})?.dataset.id`,
    30,
  );
  await owner.key("Escape");
  const name = await owner.evaluate(
    `return document.querySelector('.tab[data-ws-index="0"]').textContent.trim()`,
  );
  await owner.click(`(e) => e.matches('.tab[data-ws-index="0"]')`, { button: 3 });
  await until(30, () => menuShown(owner), "the tab's menu");
  // Edit, Share…
  await owner.xdotool("key", "Down", "Down", "Return");
  await owner.waitFor(`document.querySelector('[role="dialog"] .share-name')`, 60);
  await owner.click(byText("label", memberName));
  await owner.waitFor(`document.querySelector('[role="dialog"] input[type="checkbox"]:checked')`, 10);
  if (picture) await owner.screenshot(picture);
  await owner.click(byText('[role="dialog"] button', "Share"));
  await owner.waitFor(`!document.querySelector('[role="dialog"]')`, 60);
  // The member's engine refreshes when its window gets the focus, as when its user comes back.
  await member.focus();
  await member.waitFor(
    `[...document.querySelectorAll(".tab")].some((e) => e.textContent.includes(${JSON.stringify(name)}) && e.dataset.wsIndex !== "0")`,
    60,
  );
  return { id, name };
}

/**
 * Opens the shared workspace in both windows and puts the member's caret at the end of the to-do's
 * text, where its typing goes; answers the to-do's text.
 */
export async function openSharedTodo(member, owner, { id, name }) {
  await member.click(
    `(e) => e.matches(".tab") && e.textContent.includes(${JSON.stringify(name)}) && e.dataset.wsIndex !== "0"`,
  );
  const text = await member.waitFor(`${fieldOf(id)}?.value`, 30);
  await member.click(`(e) => e === ${fieldOf(id)}`);
  await member.key("End");
  await member.waitFor(`document.activeElement === ${fieldOf(id)}`, 10);
  await owner.waitFor(`${fieldOf(id)}`, 30);
  return text;
}

export { fieldOf, menuShown };
