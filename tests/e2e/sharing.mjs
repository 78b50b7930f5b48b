// The local sharing setup end to end on a virtual display (tools/demo/sharing.sh): the identity
// stand-in with two people, the server on a free port and two copies of the test program side by
// side. Each copy's page is told the server's address and reaches it from the program's origin;
// each window signs in as its own person from its options menu; Ann shares her workspace with Ben
// through its tab's menu and the share dialog, Ben types in its to-do and Ann's window shows the
// text and Ben's avatar at the to-do (pictures of the dialog and of the avatars are kept), and a
// paste of 6,000 lines in Ann's window arrives whole in Ben's. Then a
// copy without the test certificate cannot reach the server (its web views trust it only through
// the test program's setting), one whose setting names a missing file does not start, and the
// release program reads none of the test settings.
// Usage: node sharing.mjs <tasklark-test> <tasklark> <output folder>
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { Checks, Copy, processesOf, runFolder, startSharing, until } from "../../tools/demo/driver.mjs";
import { fieldOf, openSharedTodo, shareWorkspace, signIn } from "../../tools/demo/flows.mjs";

const [program, release, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const check = checks.check.bind(checks);
const attempt = checks.attempt.bind(checks);

// What the page's sync client does first: the sign-in settings from the server it was told.
const readConfig = `const base = window.__TASKLARK_NATIVE__.values?.syncServerBase;
  try { const r = await fetch(base + "/api/config"); return {base, status: r.status, body: await r.json()}; }
  catch (e) { return {base, failed: String(e)}; }`;

const folder = path.join(out, "demo");
const { ready, copies, stop } = await startSharing({ folder, program, log: path.join(out, "sharing.log") });
checks.windows = copies;
try {
  for (const copy of copies) {
    const config = await attempt(`${copy.name}: /api/config`, () => copy.evaluate(readConfig));
    check(`${copy.name}: the page's server is the setup's`, config?.base === ready.server, config);
    check(`${copy.name}: /api/config from the program's origin`, config?.status === 200, config);
  }
  // Signed in from each window's options menu through the stand-in's browser: Ben first, so that
  // the server knows him when Ann's first state comes (the share dialog lists the people of it).
  const person = { ann: "Ann Archer", ben: "Ben Baker" };
  for (const copy of [...copies].reverse()) {
    const row = await attempt(`${copy.name}: sign-in`, () => signIn(copy, person[copy.name]));
    check(`${copy.name}: the options menu names the person signed in`, row?.includes(person[copy.name]), row);
    check(
      `${copy.name}: auth.json in its own data folder`,
      fs.existsSync(path.join(copy.folder, "data/com.velmora.tasklark/auth.json")),
      copy.folder,
    );
  }
  // Ann shares her workspace with Ben, Ben types in its to-do, Ann's window shows his text and him.
  const [ann, ben] = copies;
  const pictures = { dialog: path.join(out, "share-dialog.png"), presence: path.join(out, "presence.png") };
  const shared = await attempt("Ann shares a workspace with Ben", () =>
    shareWorkspace(ann, ben, { text: "Milk", memberName: "Ben Baker", picture: pictures.dialog }),
  );
  if (shared) {
    const text = await attempt("Ben opens its to-do", () => openSharedTodo(ben, ann, shared));
    check("Ben's window shows Ann's to-do", text === "Milk", text);
    await attempt("Ben types", () => ben.type(" and eggs"));
    const seen = await attempt("Ann's window shows Ben's text", () =>
      ann.waitFor(`${fieldOf(shared.id)}?.value === "Milk and eggs" || false`, 60),
    );
    check("Ann's window shows Ben's text", seen === true, seen);
    const avatar = await attempt("Ben's avatar at the to-do in Ann's window", () =>
      ann.waitFor(
        `document.querySelector('.todo-item[data-id="${shared.id}"] .presence-avatar')?.textContent`,
        60,
      ),
    );
    check("Ben's avatar at the to-do in Ann's window", avatar === "BB", avatar);
    await attempt("a picture of the presence", () => ann.screenshot(pictures.presence));
    for (const picture of Object.values(pictures)) console.log(`picture: ${picture}`);

    // A paste of 6,000 lines in Ann's window arrives whole in Ben's: more than one batch can carry.
    const lines = Array.from({ length: 6000 }, (_, i) => `Pasted line ${i + 1}`);
    const served = spawn("xclip", ["-quiet", "-selection", "clipboard"], {
      env: ann.env(),
      stdio: ["pipe", "ignore", "ignore"],
    });
    served.stdin.end(`${lines.join("\n")}\n`);
    try {
      await attempt("xclip serves the lines", () =>
        until(
          30,
          async () =>
            (await ann.run("xclip", ["-o", "-selection", "clipboard"]).catch(() => "")).includes(
              lines.at(-1),
            ),
          "the clipboard",
        ),
      );
      await attempt("Ann pastes from the clipboard", async () => {
        await ann.click(`(e) => e.id === "ellipsis-menu-btn"`);
        await ann.click(
          `(e) => e.matches('[role="menuitem"]') && e.textContent.includes("Paste from clipboard")`,
        );
        await ann.click(`(e) => e.matches('[role="dialog"] button') && e.textContent.includes("6000")`);
        await ann.waitFor(`!document.querySelector('[role="dialog"]')`, 120);
      });
      const count = (copy) =>
        copy.waitFor(
          `(() => { const w = JSON.parse(localStorage.getItem("workspaces") ?? "[]").find((w) => w.shared);
             const texts = new Set(); const walk = (ts) => ts.forEach((t) => { texts.add(t.text); walk(t.subtodos); });
             walk(w?.todos ?? []);
             return Array.from({ length: ${lines.length} }, (_, i) => "Pasted line " + (i + 1)).every((l) => texts.has(l)) ? texts.size : null; })()`,
          180,
        );
      const pasted = Date.now();
      const annHolds = await attempt("Ann's list holds the 6,000 lines", () => count(ann));
      const benHolds = await attempt("Ben's list holds the 6,000 lines", () => count(ben));
      console.log(
        `paste: Ben held the 6,000 lines ${((Date.now() - pasted) / 1000).toFixed(1)} s after Ann's paste was drawn`,
      );
      check(
        "the 6,000 pasted lines arrive whole in Ben's window",
        benHolds === annHolds && benHolds >= 6001,
        {
          annHolds,
          benHolds,
        },
      );
    } finally {
      served.kill("SIGTERM");
    }
  }

  // A copy without the test certificate, on the same display, against the same server.
  const untrusted = path.join(out, "untrusted");
  fs.mkdirSync(path.join(untrusted, "probe"), { recursive: true });
  await promisify(execFile)("mkfifo", [path.join(untrusted, "probe/in")]);
  const env = {
    ...process.env,
    DISPLAY: ready.display,
    GDK_BACKEND: "x11",
    XDG_DATA_HOME: path.join(untrusted, "data"),
    XDG_CONFIG_HOME: path.join(untrusted, "config"),
    TASKLARK_TEST_SYNC_SERVER_BASE: ready.server,
    TASKLARK_TEST_PAGE_PROBE: path.join(untrusted, "probe"),
  };
  const stranger = spawn(program, [], {
    env,
    stdio: ["ignore", "ignore", fs.openSync(path.join(untrusted, "err"), "w")],
  });
  const config = await attempt("without the test certificate", async () => {
    const copy = new Copy("untrusted", untrusted, ready.display);
    await copy.opened();
    return copy.evaluate(readConfig);
  });
  check(
    "without the test certificate the server is out of reach",
    typeof config?.failed === "string",
    config,
  );
  stranger.kill("SIGTERM");

  // A certificate setting that names no readable file stops the start rather than trusting nothing.
  const missing = path.join(out, "missing.crt");
  const started = spawn(program, [], {
    env: { ...env, TASKLARK_TEST_SERVER_CERT_FILE: missing, TASKLARK_TEST_PAGE_PROBE: "" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let said = "";
  started.stderr.on("data", (chunk) => (said += chunk));
  const status = await new Promise((resolve) => started.on("exit", resolve));
  check(
    "a missing certificate file stops the start with its reason",
    status === 101 && said.includes(`cannot read the trusted certificate ${missing}`),
    { status, said },
  );
} finally {
  await stop();
}

// The release program takes none of the test program's settings, nor its page probe.
const releaseText = fs.readFileSync(release, "latin1");
check("the release program names no test setting", !releaseText.includes("TASKLARK_TEST_"), release);
check("the release program has no page probe", !releaseText.includes("page probe"), release);
check("the setup kept the folder it was given", fs.existsSync(folder), folder);
const left = await processesOf(folder);
check("no process of the setup outlived it", left === "", left);

checks.finish(["sharing.log", "demo/ann/program.log", "demo/ben/program.log", "demo/server.log"]);
