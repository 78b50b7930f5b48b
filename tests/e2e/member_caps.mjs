// One step past what others may make one person a member of, in the real program against the real
// server (the local sharing setup), for each of the two caps: workspaces shared with Ben holding one
// character less than the most one person can be given, then 100 workspaces, the most one person can
// have (Ben having left one of the first); each time Ann shares her own workspace with him from its tab's menu and the share dialog. The
// dialog says in words why not and stays open; her workspace stays hers alone with her to-do in it,
// after her program is killed and started again too, and Ben keeps all he was given.
// Usage: node member_caps.mjs <tasklark-test> <output folder>
import path from "node:path";
import { Checks, processesOf, runFolder, startSharing, until } from "../../tools/demo/driver.mjs";
import { menuShown, signIn } from "../../tools/demo/flows.mjs";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const check = checks.check.bind(checks);
const attempt = checks.attempt.bind(checks);
// The cap table's (web/src/sync/wireCaps.ts): sharedWithAccount and sharedWithAccountChars.
const MOST = 100;
const MOST_CHARS = 4 * 1024 * 1024;
const BULKY = 5;

const byText = (selector, text) =>
  `(e) => e.matches(${JSON.stringify(selector)}) && e.textContent.includes(${JSON.stringify(text)})`;

// Workspaces made and shared from Ann's page straight through the server's REST calls, with the
// token her host hands out: `count` empty ones from `from` on, or `count` that hold `chars` characters
// of to-dos together (as stored: their JSON text), each under the server's body cap.
const share = (member, from, count, chars = 0) => `
  const reply = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(
    JSON.stringify({ op: "command", args: { name: "auth_token", args: {} } })));
  const base = window.__TASKLARK_NATIVE__.values.syncServerBase;
  const statuses = [];
  const each = Math.floor(${chars} / ${count});
  for (let n = ${from}; n < ${from + count}; n += 1) {
    const want = n === ${from + count - 1} ? ${chars} - each * (${count} - 1) : each;
    const todos = [];
    for (let i = 0, length = 2; want > 0 && length + 1100 < want; i += 1) {
      todos.push({ id: (n + 1) * 100000 + i, text: "".padEnd(1000, "lorem ipsum dolor sit amet "), done: false, subtodos: [] });
      length += JSON.stringify(todos[i]).length + 1;
    }
    if (want > 0) {
      todos.push({ id: (n + 1) * 100000 + 99999, text: "", done: false, subtodos: [] });
      todos[todos.length - 1].text = "x".repeat(want - JSON.stringify(todos).length);
    }
    const id = (n + 1).toString(16).padStart(8, "0") + "-0000-4000-8000-00000000" + "ca95";
    const r = await fetch(base + "/api/workspaces", { method: "POST",
      headers: { Authorization: "Bearer " + reply.ok, "Content-Type": "application/json" },
      body: JSON.stringify({ id, name: "Given " + n, members: [${JSON.stringify(member)}], todos }) });
    statuses.push(r.status);
  }
  return statuses;`;
const leaveFirst = `
  const reply = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(
    JSON.stringify({ op: "command", args: { name: "auth_token", args: {} } })));
  const base = window.__TASKLARK_NATIVE__.values.syncServerBase;
  const r = await fetch(base + "/api/workspaces/00000001-0000-4000-8000-00000000ca95/leave", { method: "POST",
    headers: { Authorization: "Bearer " + reply.ok } });
  return r.status;`;
const stateOf = `
  const reply = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(
    JSON.stringify({ op: "command", args: { name: "auth_token", args: {} } })));
  const base = window.__TASKLARK_NATIVE__.values.syncServerBase;
  const r = await fetch(base + "/api/state", { headers: { Authorization: "Bearer " + reply.ok } });
  return (await r.json()).workspaces.length;`;
const firstWorkspace = `const list = JSON.parse(localStorage.getItem("workspaces") ?? "[]");
  return list[0] && { name: list[0].name, shared: list[0].shared ?? null, texts: list[0].todos.map((t) => t.text) }`;
const dialogText = `return document.querySelector('[role="dialog"]')?.textContent ?? null`;

const folder = path.join(out, "demo");
const { copies, stop } = await startSharing({ folder, program, log: path.join(out, "sharing.log") });
checks.windows = copies;
const [ann, ben] = copies;
const text = "Plans for Ben";
const tooMany = `Ben Baker has ${MOST} workspaces shared with them already, the most one person can have. Ask them to leave one first.`;
const figure = (n) => n.toLocaleString("en-US");
const tooBig = `This would give Ben Baker ${figure(MOST_CHARS + 1)} characters of shared todos, and one person can have at most ${figure(MOST_CHARS)}. Make the workspace smaller or ask them to leave one.`;

/** Ann's workspace shared with Ben from its tab's menu; answers the dialog's words once they name `refusal`. */
async function shareRefused(cap, refusal) {
  await attempt(`${cap}: Ann opens the share dialog and chooses Ben`, async () => {
    await ann.focus();
    await ann.click(`(e) => e.matches('.tab[data-ws-index="0"]')`, { button: 3 });
    await until(30, () => menuShown(ann), "the tab's menu");
    // Edit, Share…
    await ann.xdotool("key", "Down", "Down", "Return");
    await ann.waitFor(`document.querySelector('[role="dialog"] .share-name')`, 60);
    await ann.click(byText("label", "Ben Baker"));
    await ann.waitFor(`document.querySelector('[role="dialog"] input[type="checkbox"]:checked')`, 10);
    await ann.click(byText('[role="dialog"] button', "Share"));
  });
  const words = dialogText.replace("return ", "");
  const said = await attempt(`${cap}: the dialog's words`, () =>
    ann.waitFor(`(${words})?.includes(${JSON.stringify(refusal)}) && (${words})`, 60),
  );
  const picture = path.join(out, `share-refused-${cap}.png`);
  await attempt(`${cap}: a picture of the refusal`, () => ann.screenshot(picture));
  console.log(`picture: ${picture}`);
  check(`${cap}: the share dialog says in words why Ben cannot be given it`, typeof said === "string", said);
  const open = await ann.evaluate(
    `return [...document.querySelectorAll('[role="dialog"] button')].some((b) => b.textContent.trim() === "Share" && !b.disabled)`,
  );
  check(`${cap}: the dialog stays open for another choice`, open === true, open);
  await attempt(`${cap}: the dialog closed`, async () => {
    await ann.key("Escape");
    await ann.waitFor(`!document.querySelector('[role="dialog"]')`, 30);
  });
  const after = await attempt(`${cap}: Ann's workspace after the refusal`, () => ann.evaluate(firstWorkspace));
  check(`${cap}: her workspace is still hers alone, her to-do in it`, after?.shared === null && after.texts.includes(text), after);
}
try {
  for (const [copy, name] of [
    [ben, "Ben Baker"],
    [ann, "Ann Archer"],
  ])
    await attempt(`${copy.name}: sign-in`, () => signIn(copy, name));
  const benId = "b0b00000-0000-4000-8000-00000000b002";
  await attempt("Ann types a to-do in her own workspace", async () => {
    await ann.focus();
    await ann.click(`(e) => e.matches('.tab[data-ws-index="0"]')`);
    await ann.click(byText("button", "New todo"));
    await ann.waitFor(`document.activeElement?.matches(".todo-item :is(input, textarea)")`, 30);
    await ann.type(text);
    await ann.key("Escape");
    await until(30, async () => (await ann.evaluate(firstWorkspace))?.texts.includes(text), "her to-do stored");
  });
  // Her workspace's to-dos as stored: what sharing it would give Ben.
  const own = await ann.evaluate(`return JSON.stringify(JSON.parse(localStorage.getItem("workspaces"))[0].todos).length`);
  const bulky = await attempt(`workspaces holding ${figure(MOST_CHARS - own + 1)} characters shared with Ben`, () =>
    ann.evaluate(share(benId, 0, BULKY, MOST_CHARS - own + 1), 120),
  );
  check("the server took them", bulky?.length === BULKY && bulky.every((s) => s === 200), bulky);
  await shareRefused("characters", tooBig);

  // Room in characters again, as the words advise: Ben leaves the first of them; then empty ones up to the count.
  const left = await attempt("Ben leaves the first bulky workspace", () => ben.evaluate(leaveFirst));
  check("the server took his leave", left === 200 || left === 204, left);
  const statuses = await attempt(`${MOST} workspaces shared with Ben in all`, () =>
    ann.evaluate(share(benId, BULKY, MOST - BULKY + 1), 120),
  );
  check(`the server took ${MOST} workspaces for Ben in all`, statuses?.length === MOST - BULKY + 1 && statuses.every((s) => s === 200), statuses);
  await shareRefused("count", tooMany);
  const given = await attempt("what Ben has", () => ben.evaluate(stateOf, 60));
  check(`Ben still has the ${MOST} workspaces`, given === MOST, given);

  await attempt("Ann's program killed and started again", async () => {
    await until(30, async () => (await ann.evaluate(firstWorkspace))?.texts.includes(text), "her to-do kept");
    await ann.kill();
    await ann.restart();
  });
  const back = await attempt("Ann's list after the restart", () =>
    ann.waitFor(
      `[...document.querySelectorAll(".todo-item :is(input, textarea)")].some((e) => e.value === ${JSON.stringify(text)})`,
      60,
    ),
  );
  check("after the restart her to-do is in her list", back === true, back);
  const kept = await ann.evaluate(firstWorkspace);
  check("and her workspace is still not shared", kept?.shared === null, kept);
  await attempt("a picture of Ann's window", () => ann.screenshot(path.join(out, "ann-after-restart.png")));
} finally {
  await stop();
}
const outlived = await processesOf(folder);
check("no process of the setup outlived it", outlived === "", outlived);
checks.finish(["sharing.log", "demo/ann/program.log", "demo/ben/program.log", "demo/server.log"]);
