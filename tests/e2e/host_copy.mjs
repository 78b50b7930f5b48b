// The host's copy of a long to-do list under typing, in the real program (the local sharing setup's
// first copy, signed out): keys typed into a to-do of a 1,000-to-do list reach the copy as changes of
// it; the program killed (SIGKILL) once they show in local storage, the copy on disk is the list the
// page had, and the program started again shows the typed text.
// Usage: node host_copy.mjs <tasklark-test> <output folder>
import fs from "node:fs";
import path from "node:path";
import { benchTodos, typedId } from "../../tools/bench/seed.mjs";
import { Checks, processesOf, runFolder, startSharing, until } from "../../tools/demo/driver.mjs";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const { check, attempt } = {
  check: checks.check.bind(checks),
  attempt: checks.attempt.bind(checks),
};

const todos = benchTodos(1000);
const id = typedId(todos);
const field = `document.querySelector('[data-id="${id}"] .todo-text')`;
const find = (list) => {
  for (const todo of list) {
    if (todo.id === id) return todo;
    const inside = find(todo.subtodos ?? []);
    if (inside) return inside;
  }
};

const folder = path.join(out, "demo");
const { copies, stop } = await startSharing({
  folder,
  program,
  log: path.join(out, "sharing.log"),
});
checks.windows = copies;
const [copy] = copies;
const kept = path.join(copy.folder, "data/com.velmora.tasklark/page-store/workspaces");
try {
  await attempt("the page", () => copy.opened());
  // The list as the host keeps it, then a start that takes it from there.
  await attempt("the long list kept", () =>
    copy.evaluate(
      `const answer = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(JSON.stringify(
         {op: "command", args: {name: "page_store_set", args: {key: "workspaces",
          value: ${JSON.stringify(JSON.stringify([{ name: "TODO", todos }]))}}}})));
       if ("err" in answer) throw new Error(answer.err); return true`,
    ),
  );
  await attempt("the program killed and started again", async () => {
    await copy.kill();
    await copy.restart();
  });
  // Polled from here, not waited for in the page: a window covered by the other one has its timers
  // slowed to one a second.
  const shown = await attempt("the to-do typed into", () =>
    until(
      30,
      () =>
        copy.evaluate(
          `const f = ${field}; if (!f) return null;
           f.scrollIntoView({ block: "center" }); f.focus();
           f.setSelectionRange(f.value.length, f.value.length); return f.value`,
        ),
      "the to-do",
    ),
  );
  check("the list came from the host's copy", shown === `grandchild ${Math.floor(todos.length / 2)}`, shown);
  // What the page sends the host for its kept keys, and what the host answers.
  await attempt("the page's calls watched", () =>
    copy.evaluate(
      `const handler = window.webkit.messageHandlers.tasklark;
       const post = handler.postMessage.bind(handler);
       window.__kept = [];
       handler.postMessage = async (message) => {
         const { args } = JSON.parse(message);
         const reply = await post(message);
         if (String(args?.name).startsWith("page_store_"))
           window.__kept.push({ name: args.name, ok: !("err" in JSON.parse(reply)) });
         return reply;
       };
       return true`,
    ),
  );
  await attempt("the keys", async () => {
    await copy.focus();
    await copy.type(" and tea");
  });
  const local = await attempt("the keys in local storage", () =>
    until(
      30,
      () =>
        copy.evaluate(
          `const text = localStorage.getItem("workspaces");
           return text && text.includes(" and tea") ? text : null`,
        ),
      "the keys in local storage",
    ),
  );
  const typed = local && find(JSON.parse(local)[0].todos)?.text;
  check("local storage has the typed text", typed?.endsWith(" and tea"), typed);
  // After the first write since the start, which goes whole, each key went as a change of the list,
  // and the host took each one (it answers once the change is on disk).
  const changes = (calls) => calls.filter((call) => call.name === "page_store_splice").length;
  let calls;
  await attempt("the page's calls", () =>
    until(
      30,
      async () => {
        calls = await copy.evaluate("return window.__kept");
        return changes(calls) >= 7;
      },
      "seven changes answered",
    ),
  );
  const splices = calls?.filter((call) => call.name === "page_store_splice") ?? [];
  check("the keys went to the host as changes of the list", splices.length === 7, calls);
  check(
    "the host took every change",
    calls?.every((call) => call.ok),
    calls,
  );
  await attempt("the program killed", () => copy.kill());
  const onDisk = fs.existsSync(kept) ? fs.readFileSync(kept, "utf8") : null;
  check("the host's copy is the page's list", onDisk !== null && onDisk === local, onDisk?.length);
  await attempt("the program started again", () => copy.restart());
  const again = await attempt("the to-do after the restart", () =>
    until(30, () => copy.evaluate(`return ${field}?.value ?? null`), "the to-do after the restart"),
  );
  check("the window shows the typed text", again === typed, again);
} finally {
  await stop();
}
const left = await processesOf(folder);
check("no process of the setup outlived it", left === "", left);
checks.finish(["sharing.log", "demo/ann/program.log", "demo/server.log"]);
