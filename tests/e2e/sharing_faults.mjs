// The real program under faults in a shared workspace, on the local sharing setup (see sharing.mjs):
// Ann shares a workspace with Ben, and access tokens live a minute, so every token the program asks
// for is a refresh.
// - Ben's program is killed (SIGKILL) as soon as his keys show in his window, before its batch went
//   out; started again, his window has the text and his program sends it: Ann's window shows it.
// - The stand-in refuses refreshes (invalid_grant) and Ben types: his window says to sign in again,
//   the change stays queued, and the program asks for no more tokens; once he signs in again from
//   the options menu the change goes out and shows in Ann's window.
// Usage: node sharing_faults.mjs <tasklark-test> <output folder>
import fs from "node:fs";
import path from "node:path";
import { Checks, identityControl, processesOf, runFolder, startSharing } from "../../tools/demo/driver.mjs";
import {
  accountRowShows,
  fieldOf,
  openSharedTodo,
  shareWorkspace,
  signIn,
  signInAgain,
} from "../../tools/demo/flows.mjs";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const { check, attempt } = { check: checks.check.bind(checks), attempt: checks.attempt.bind(checks) };

// Ben's stored queue for the shared workspace `name`: its pending operations, as stored.
const storedPending = (name) => `(() => {
  const list = JSON.parse(localStorage.getItem("workspaces") ?? "[]");
  const id = list.find((w) => w.name === ${JSON.stringify(name)} && w.shared)?.shared.id;
  const record = JSON.parse(localStorage.getItem("sharedSync") ?? "{}")[id];
  return record ? JSON.stringify(record.pending) : "no record";
})()`;
// The to-do's text as the store keeps it in local storage.
const storedText = (id) => `(() => {
  const find = (todos) => { for (const t of todos) { if (t.id === ${id}) return t; const s = find(t.subtodos ?? []); if (s) return s; } };
  for (const w of JSON.parse(localStorage.getItem("workspaces") ?? "[]")) { const t = find(w.todos); if (t) return t.text; }
})()`;

const folder = path.join(out, "demo");
const { ready, copies, stop } = await startSharing({ folder, program, log: path.join(out, "sharing.log") });
checks.windows = copies;
const [ann, ben] = copies;
const control = identityControl(ready, folder);
try {
  await attempt("short-lived access tokens", () => control("token", { answer: "normal", expires_in: 60 }));
  for (const [copy, name] of [
    [ben, "Ben Baker"],
    [ann, "Ann Archer"],
  ]) {
    const row = await attempt(`${copy.name}: sign-in`, () => signIn(copy, name));
    check(`${copy.name}: the options menu names the person signed in`, row?.includes(name), row);
  }
  const shared = await attempt("Ann shares a workspace with Ben", () =>
    shareWorkspace(ann, ben, { text: "Milk", memberName: "Ben Baker" }),
  );
  const opened = shared && (await attempt("Ben opens its to-do", () => openSharedTodo(ben, ann, shared)));
  if (opened === "Milk") {
    const field = fieldOf(shared.id);
    // Ben's change shows in Ann's window, and his queue is empty.
    const sentToAnn = async (text, when) => {
      const arrived = await attempt(`${when}: Ann's window shows ${JSON.stringify(text)}`, () =>
        ann.waitFor(`${field}?.value === ${JSON.stringify(text)}`, 60),
      );
      check(`${when}: Ben's change is sent`, arrived === true, arrived);
      const drained = await attempt(`${when}: Ben's queue empties`, () =>
        ben.waitFor(`${storedPending(shared.name)} === "[]"`, 30),
      );
      check(`${when}: nothing stays queued`, drained === true, drained);
    };

    // Killed right after a keystroke.
    await attempt("Ben types", () => ben.type(" and eggs"));
    const typed = await attempt("Ben's window shows his keys", () =>
      ben.waitFor(`${field}?.value === "Milk and eggs"`, 30),
    );
    if (typed) {
      await attempt("Ben's program is killed", () => ben.kill());
      const before = await attempt("Ann's text at the kill", () => ann.evaluate(`return ${field}?.value`));
      const unsent = before === "Milk" ? "the batch had not gone out" : "the batch had gone out";
      console.log(`Ann's window at the kill: ${JSON.stringify(before)} (${unsent})`);
      await attempt("Ben's program starts again", () => ben.restart());
      const kept = await attempt("Ben's window after the restart", () => ben.waitFor(`${field}?.value`, 30));
      check("Ben's window keeps the text typed before the kill", kept === "Milk and eggs", kept);
      await sentToAnn("Milk and eggs", "after the restart");
    }

    // Refreshes refused mid-session.
    await attempt("refreshes refused", () => control("token", { answer: "invalid_grant" }));
    const refusedFrom = (await attempt("stand-in counts", () => control("stats")))?.token_requests;
    await attempt("Ben types again", async () => {
      await ben.click(`(e) => e === ${field}`);
      await ben.key("End");
      await ben.waitFor(`document.activeElement === ${field}`, 10);
      await ben.type(" and tea");
    });
    const shown = await attempt("Ben's window shows his keys", () =>
      ben.waitFor(`${field}?.value === "Milk and eggs and tea"`, 30),
    );
    check("Ben's window shows his keys", shown === true, shown);
    const row = await attempt("Ben's options menu after the refusal", () =>
      accountRowShows(ben, "Sign in again to sync"),
    );
    check("Ben's window says to sign in again", row?.includes("Sign in again to sync"), row);
    const pending = await attempt("Ben's queue", () => ben.evaluate(`return ${storedPending(shared.name)}`));
    check("the change is kept queued", pending?.includes("and tea"), pending);
    const text = await attempt("Ben's stored to-do", () => ben.evaluate(`return ${storedText(shared.id)}`));
    check("the change is kept in Ben's list", text === "Milk and eggs and tea", text);
    // What a program that went on trying would have asked meanwhile: one refusal, then nothing.
    const asked = (await attempt("stand-in counts", () => control("stats")))?.token_requests;
    check("one refused refresh, no retries", asked - refusedFrom === 1, { refusedFrom, asked });
    const shownToAnn = await attempt("Ann's text", () => ann.evaluate(`return ${field}?.value`));
    check("nothing reached Ann while signed out", shownToAnn === "Milk and eggs", shownToAnn);
    check(
      "the refused session is gone from Ben's data folder",
      !fs.existsSync(path.join(ben.folder, "data/com.velmora.tasklark/auth.json")),
      ben.folder,
    );

    await attempt("refreshes answered again", () => control("token", { answer: "normal", expires_in: 60 }));
    const signedIn = await attempt("Ben signs in again", () => signInAgain(ben, "Ben Baker"));
    check("Ben's options menu names him again", signedIn?.includes("Ben Baker"), signedIn);
    await sentToAnn("Milk and eggs and tea", "after signing in again");
  } else {
    check("Ben's window shows Ann's to-do", opened === "Milk", opened);
  }
} finally {
  await stop();
}
// The copy started again too.
const left = await processesOf(folder);
check("no process of the setup outlived it", left === "", left);
checks.finish(["sharing.log", "demo/ann/program.log", "demo/ben/program.log", "demo/server.log"]);
