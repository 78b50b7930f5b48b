// What others share with one person, at real sizes, in the real program (the local sharing setup):
// Ann shares four workspaces of nearly a megabyte each with Ben; Ben's web engine keeps each of them
// once in its local storage (5,242,880 characters per origin), with room left for his own list, so
// the to-do he types after they came is in local storage (where the quick-add window reads it) and
// in his list after the program is killed and started again; the directory of people is not in local
// storage.
// Usage: node shared_sizes.mjs <tasklark-test> <output folder>
import path from "node:path";
import { Checks, processesOf, runFolder, startSharing } from "../../tools/demo/driver.mjs";
import { signIn } from "../../tools/demo/flows.mjs";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const check = checks.check.bind(checks);
const attempt = checks.attempt.bind(checks);

const byText = (selector, text) =>
  `(e) => e.matches(${JSON.stringify(selector)}) && e.textContent.includes(${JSON.stringify(text)})`;

// Four workspaces made and shared from Ann's page straight through the server's REST calls, with the
// token her host hands out: each under the server's body cap.
const shareBulky = (member) => `
  const reply = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(
    JSON.stringify({ op: "command", args: { name: "auth_token", args: {} } })));
  const base = window.__TASKLARK_NATIVE__.values.syncServerBase;
  const statuses = [];
  for (const [n, name] of ["North", "East", "South", "West"].entries()) {
    const todos = Array.from({ length: 896 }, (_, i) => ({ id: (n + 1) * 100000 + i, done: false, subtodos: [],
      text: (name + " " + i + " ").padEnd(1000, "lorem ipsum dolor sit amet ") }));
    const id = (n + 1).toString(16).padStart(8, "0") + "-0000-4000-8000-00000000" + "5151";
    const r = await fetch(base + "/api/workspaces", { method: "POST",
      headers: { Authorization: "Bearer " + reply.ok, "Content-Type": "application/json" },
      body: JSON.stringify({ id, name, members: [${JSON.stringify(member)}], todos }) });
    statuses.push(r.status);
  }
  return statuses;`;

const storedChars = `let sum = 0;
  for (let i = 0; i < localStorage.length; i += 1) { const k = localStorage.key(i); sum += k.length + localStorage.getItem(k).length; }
  return sum;`;
const localListHolds = (text) => `(localStorage.getItem("workspaces") ?? "").includes(${JSON.stringify(text)})`;
const tabs = `document.querySelectorAll(".tab[data-ws-index]").length`;

const folder = path.join(out, "demo");
const { copies, stop } = await startSharing({ folder, program, log: path.join(out, "sharing.log") });
checks.windows = copies;
const [ann, ben] = copies;
const own = "Ben's own after the shares";
try {
  for (const [copy, name] of [
    [ben, "Ben Baker"],
    [ann, "Ann Archer"],
  ])
    await attempt(`${copy.name}: sign-in`, () => signIn(copy, name));
  const benId = "b0b00000-0000-4000-8000-00000000b002";
  const statuses = await attempt("Ann shares four workspaces of nearly a megabyte with Ben", () =>
    ann.evaluate(shareBulky(benId), 120),
  );
  check("the server took the four workspaces", statuses?.every((s) => s === 200), statuses);
  await ben.focus();
  const listed = await attempt("Ben's window lists them", () => ben.waitFor(`${tabs} === 5`, 120));
  check("Ben's window lists his workspace and the four shared ones", listed === true, listed);

  await attempt("Ben types a to-do in his own workspace", async () => {
    await ben.click(`(e) => e.matches('.tab[data-ws-index="0"]')`);
    await ben.click(byText("button", "New todo"));
    await ben.waitFor(`document.activeElement?.matches(".todo-item :is(input, textarea)")`, 30);
    await ben.type(own);
    await ben.key("Escape");
  });
  const inLocal = await attempt("local storage takes it", () => ben.waitFor(localListHolds(own), 30));
  check("Ben's to-do is in local storage, where the quick-add window reads the list", inLocal === true, inLocal);
  const chars = await attempt("what local storage holds", () => ben.evaluate(storedChars));
  console.log(`local storage: ${chars} characters with four shared workspaces of ~950,000 each`);
  check("each shared workspace is in local storage once", chars < 4 * 1_000_000 + 200_000, chars);
  const directory = await attempt("the directory's place", () =>
    ben.evaluate(`return localStorage.getItem("sharedDirectory")`),
  );
  check("the directory of people is not in local storage", directory === null, directory);

  await attempt("Ben's program killed and started again", async () => {
    await ben.kill();
    await ben.restart();
  });
  const back = await attempt("Ben's to-do after the restart", () =>
    ben.waitFor(
      `[...document.querySelectorAll(".todo-item :is(input, textarea)")].some((e) => e.value === ${JSON.stringify(own)})`,
      60,
    ),
  );
  check("Ben's to-do is in his list after the restart", back === true, back);
  check("and so are the four shared workspaces", (await ben.evaluate(`return ${tabs}`)) === 5);
  await attempt("a picture of Ben's window", () => ben.screenshot(path.join(out, "ben-after-restart.png")));
  console.log(`picture: ${path.join(out, "ben-after-restart.png")}`);
} finally {
  await stop();
}
const left = await processesOf(folder);
check("no process of the setup outlived it", left === "", left);
checks.finish(["sharing.log", "demo/ann/program.log", "demo/ben/program.log", "demo/server.log"]);
