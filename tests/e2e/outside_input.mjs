// What users bring into the list from outside, in the real program on a virtual display (run it under
// xvfb-run and dbus-run-session): a list an older version stored 1,300 levels deep, with a repeating
// to-do ticked while the clock ran years ahead, starts and shows, the deep part at the depth cap (said
// once, in a notice that leaves the keyboard alone, the list as it was kept aside) and the repeating
// to-do open again; a paste 1,300 levels deep and one past the cap is put at the cap with
// words in the paste dialog; a clipboard with NUL bytes and other control characters pastes every
// line; a file 10,000 levels deep imports with words in the confirmation; after a restart everything
// is there. Pictures of the window at each step are kept in the output.
// Usage: node outside_input.mjs <tasklark-test> <output folder>
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Checks, Copy, copyFolder, runFolder, until } from "../../tools/demo/driver.mjs";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const check = checks.check.bind(checks);
const attempt = checks.attempt.bind(checks);
// The cap of the sync wire's table, which every list keeps to.
const CAP = 64;
const DEEP = 1300;

const folder = path.join(out, "copy");
const data = await copyFolder(folder, program);

// The older version's list: a to-do typed long ago, one chain 1,300 levels deep, and a daily to-do
// ticked in 2030 while the clock was wrong.
const chain = (levels, first, text) => {
  let list = [];
  for (let i = levels - 1; i >= 0; i -= 1)
    list = [{ id: first + i, text: `${text} ${i + 1}`, done: false, subtodos: list }];
  return list;
};
const ticked2030 = Date.UTC(2030, 0, 17, 12);
const older = [
  {
    name: "TODO",
    todos: [
      { id: 1, text: "typed long ago", done: false, subtodos: [] },
      { id: 2, text: "water the plants", done: true, recur: "daily", doneAt: ticked2030, subtodos: [] },
      ...chain(DEEP, 1000, "stored level"),
    ],
  },
];
const kept = path.join(data, "com.velmora.tasklark/page-store");
fs.mkdirSync(kept, { recursive: true });
fs.writeFileSync(path.join(kept, "workspaces"), JSON.stringify(older));

const copy = new Copy("copy", folder, process.env.DISPLAY);
checks.windows = [copy];
const picture = (name) => copy.screenshot(path.join(out, `${name}.png`)).catch(() => {});

/** The list as the page drew it: every to-do's text and depth, in page order. */
const drawn = `return [...document.querySelectorAll("#todo-list .todo-item")].map((b) =>
  [b.querySelector(".todo-text")?.value ?? "", Number(b.getAttribute("data-depth"))])`;
const storedList = `const t = localStorage.getItem("workspaces"); return t && JSON.parse(t)`;
/** Levels of a stored tree (the root list is 1) and its to-dos' texts in pre-order. */
const shape = (todos) => {
  const texts = [];
  let deepest = 0;
  const stack = [...todos].reverse().map((todo) => [todo, 1]);
  for (let next = stack.pop(); next; next = stack.pop()) {
    texts.push(next[0].text);
    deepest = Math.max(deepest, next[1]);
    for (const child of [...next[0].subtodos].reverse()) stack.push([child, next[1] + 1]);
  }
  return { texts, deepest };
};
const menu = async (entry) => {
  await copy.click(`(e) => e.tagName === "BUTTON" && e.title === "More options"`);
  await copy.click(`(e) => e.getAttribute("role") === "menuitem" && e.textContent.includes(${JSON.stringify(entry)})`);
};
/** Serves `file` as the clipboard's text until something else takes the clipboard. */
const serveClipboard = async (file) => {
  const server = spawn("xclip", ["-quiet", "-selection", "clipboard", "-i", file], {
    stdio: "ignore",
    env: copy.env(),
  });
  await until(
    10,
    async () => (await copy.run("xclip", ["-o", "-selection", "clipboard"]).catch(() => "")).length > 0,
    "xclip to serve the clipboard",
  );
  return server;
};
const dialogText = `return document.querySelector("[role=dialog], [role=alertdialog]")?.textContent ?? null`;

try {
  const started = await attempt("the start with the deep list", async () => {
    await copy.restart();
    return true;
  });
  await picture("started");
  // Without a window there is nothing more to try.
  if (!started) throw new Error("no window");
  const atStart = await attempt("the list drawn at start", () =>
    until(60, async () => {
      const rows = await copy.evaluate(drawn);
      return rows.length >= DEEP + 2 && rows;
    }, "every stored to-do drawn"),
  );
  check("every stored to-do is drawn", atStart?.length === DEEP + 2, atStart?.length);
  check(
    "the older to-do is there",
    atStart?.some(([text]) => text === "typed long ago"),
    atStart?.slice(0, 3),
  );
  check(
    "the chain is drawn down to the cap, the rest at it",
    atStart?.filter(([text]) => text.startsWith("stored level")).every(([text, depth]) => {
      const level = Number(text.split(" ").at(-1));
      return depth === Math.min(level, CAP) - 1;
    }),
    atStart?.filter(([, depth]) => depth >= CAP - 2).slice(0, 4),
  );
  // The move up is said in words beside the list, and the keyboard is left where it was.
  const notice = await attempt("the notice of the move up", () =>
    until(30, () => copy.evaluate(`return document.querySelector("[data-testid=save-notice]")?.textContent ?? null`),
      "the notice"),
  );
  await picture("moved-up-notice");
  check(
    "a notice says in words which to-dos went up to the cap and that nothing was removed",
    notice?.includes("Some to-dos were moved up") &&
      notice.includes(`${(DEEP - CAP).toLocaleString("en-US")} to-dos were saved nested deeper than ${CAP} levels`) &&
      notice.includes("Nothing was removed"),
    notice,
  );
  const focusInNotice = await copy.evaluate(`return !!document.activeElement?.closest("[data-testid=save-notice]")`);
  check("the notice does not take the keyboard focus", focusInNotice === false, focusInNotice);
  const backup = await attempt("the list as it was, kept aside", () =>
    until(30, () => {
      const text = fs.existsSync(path.join(kept, "workspacesBackup")) && fs.readFileSync(path.join(kept, "workspacesBackup"), "utf8");
      return text && text.includes(`stored level ${DEEP}`) && text.length;
    }, "page-store/workspacesBackup"),
  );
  check("the list as it was stored is kept as page-store/workspacesBackup", backup > 0, backup);
  const reopened = await attempt("the repeating to-do ticked in 2030", () =>
    until(30, () => copy.evaluate(
      `return !document.querySelector('[data-id="2"] > .todo-card')?.classList.contains("is-done")`,
    ), "the repeating to-do open again"),
  );
  check("the repeating to-do ticked in 2030 is open again", reopened === true, reopened);

  // A paste 1,300 levels deep: each line one space deeper.
  const staircase = Array.from({ length: DEEP }, (_, i) => `${" ".repeat(i)}- pasted level ${i + 1}`);
  fs.writeFileSync(path.join(out, "staircase.txt"), `${staircase.join("\n")}\n`);
  let server = await attempt("the staircase on the clipboard", () =>
    serveClipboard(path.join(out, "staircase.txt")),
  );
  await attempt("Paste from clipboard", () => menu("Paste from clipboard"));
  const pasteDialog = await attempt("the paste dialog", () =>
    copy.waitFor(`document.querySelector("[role=dialog]")?.textContent.includes("Add ${DEEP} todos") &&
      document.querySelector("[role=dialog]").textContent`),
  );
  await picture("deep-paste-dialog");
  check(
    "the paste dialog says what it put at the cap",
    pasteDialog?.includes(`${(DEEP - CAP).toLocaleString("en-US")} lines nested deeper than ${CAP} levels`),
    pasteDialog,
  );
  await attempt("Add", () => copy.key("Return"));
  server?.kill();
  const afterPaste = await attempt("the paste stored", () =>
    until(30, async () => {
      const list = await copy.evaluate(storedList);
      const { texts, deepest } = shape(list?.[0]?.todos ?? []);
      return texts.includes(`pasted level ${DEEP}`) && { texts, deepest };
    }, "the pasted to-dos in local storage"),
  );
  await picture("deep-pasted");
  check(
    "every pasted line is stored, in order, none past the cap",
    afterPaste?.deepest === CAP &&
      afterPaste.texts.filter((t) => t.startsWith("pasted level")).join() ===
        staircase.map((_, i) => `pasted level ${i + 1}`).join(),
    afterPaste?.deepest,
  );

  // Six lines with NUL bytes and other control characters in them.
  fs.writeFileSync(
    path.join(out, "controls.txt"),
    Buffer.from("- one\0\n- two\x07\n    - three\x1b #tag\n- fo\0ur\n- five\x7f\n- six\n", "latin1"),
  );
  server = await attempt("the text with NULs on the clipboard", () =>
    serveClipboard(path.join(out, "controls.txt")),
  );
  await attempt("Paste from clipboard again", () => menu("Paste from clipboard"));
  const controls = await attempt("the paste dialog of six lines", () =>
    copy.waitFor(`document.querySelector("[role=dialog]")?.textContent.includes("Add ") &&
      [...document.querySelectorAll("[role=dialog] .paste-text")].map((e) => e.textContent)`, 30),
  );
  await picture("controls-paste-dialog");
  check(
    "every line pasted, its control characters dropped",
    JSON.stringify(controls) === JSON.stringify(["one", "two", "three", "four", "five", "six"]),
    controls,
  );
  await attempt("Add the six", () => copy.key("Return"));
  server?.kill();

  // A file 10,000 levels deep, chosen for the page's file input as the chooser would.
  const imported = await attempt("the deep file chosen", () =>
    // Written out by hand: JSON.stringify itself runs out of stack at this depth.
    copy.evaluate(`const parts = [];
      for (let i = 0; i < 10000; i += 1) parts.push('[{"id":' + (500000 + i) + ',"text":"imported level ' + (i + 1) + '","done":false,"subtodos":');
      const text = '[{"name":"Deep","todos":' + parts.join("") + "[]" + "}]".repeat(10000) + "}]";
      const file = new File([text], "deep.json", { type: "application/json" });
      const input = document.querySelector("[data-testid=import-file]");
      const chosen = new DataTransfer(); chosen.items.add(file); input.files = chosen.files;
      input.dispatchEvent(new Event("change", { bubbles: true })); return true`),
  );
  const confirmation = imported
    ? await attempt("the import's question", () => copy.waitFor(`(${dialogText.replace("return ", "")})?.includes("Replace")
        && (${dialogText.replace("return ", "")})`))
    : undefined;
  await picture("deep-import-question");
  check(
    "the import's question says what goes to the cap",
    confirmation?.includes(`${(10000 - CAP).toLocaleString("en-US")} todos nested deeper than ${CAP} levels`),
    confirmation,
  );
  await attempt("Replace", () =>
    copy.click(`(e) => e.tagName === "BUTTON" && e.textContent.trim() === "Replace"`),
  );
  const afterImport = await attempt("the import drawn", () =>
    until(60, async () => {
      const rows = await copy.evaluate(drawn);
      return rows.length === 10000 && rows;
    }, "the imported to-dos drawn"),
  );
  await picture("deep-imported");
  check(
    "the imported list is drawn whole, none past the cap",
    afterImport?.length === 10000 && afterImport.every(([, depth]) => depth < CAP),
    afterImport?.length,
  );

  // Everything is there after a restart, and the window shows.
  await attempt("undo of the import", async () => {
    await copy.focus();
    await copy.key("ctrl+z");
  });
  const undone = await attempt("the list before the import", () =>
    until(30, async () => {
      const list = await copy.evaluate(storedList);
      return list?.[0]?.name === "TODO" && shape(list[0].todos);
    }, "the undone import in local storage"),
  );
  check(
    "undo gives back the list with both pastes",
    undone?.texts.includes("pasted level 1300") && undone.texts.includes("four"),
    undone?.texts.length,
  );
  await attempt("the program killed and started again", async () => {
    await until(30, async () => {
      const onDisk = fs.readFileSync(path.join(kept, "workspaces"), "utf8");
      return onDisk.includes('"name":"TODO"') && onDisk.includes('"four"');
    }, "the host's copy of the undone import");
    await copy.kill();
    await copy.restart();
  });
  const again = await attempt("the list after the restart", () =>
    until(60, async () => {
      const rows = await copy.evaluate(drawn);
      return rows.length >= DEEP * 2 + 8 && rows;
    }, "the list drawn after the restart"),
  );
  await picture("restarted");
  const noticeAgain = await copy.evaluate(`return document.querySelector("[data-testid=save-notice]")?.textContent ?? null`);
  check("the move up is said once: not again at the next start", noticeAgain === null, noticeAgain);
  const texts = again?.map(([text]) => text) ?? [];
  check(
    "after the restart the window shows every to-do",
    ["typed long ago", "stored level 1300", "pasted level 1300", "one", "six"].every((t) => texts.includes(t)),
    texts.length,
  );
} catch (error) {
  check("the run", false, error.message);
} finally {
  await copy.stopRestarted().catch(() => {});
}
checks.finish(["copy/program.log"]);
