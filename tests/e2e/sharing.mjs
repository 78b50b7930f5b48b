// The local sharing setup end to end on a virtual display (tools/demo/sharing.sh): the identity
// stand-in with two people, the server on a free port and two copies of the test program side by
// side. Each copy's page is told the server's address, reaches it from the program's origin and
// signs in as its own person; then a copy without the test certificate cannot reach the server
// (its web views trust it only through the test program's setting), one whose setting names a
// missing file does not start, and the release program reads none of the test settings.
// Usage: node sharing.mjs <tasklark-test> <tasklark> <output folder>
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { Copy, startSharing, until } from "../../tools/demo/driver.mjs";

const [program, release, output] = process.argv.slice(2);
const out = path.join(output, `run-${process.pid}`);
for (const old of fs.existsSync(output) ? fs.readdirSync(output).sort().slice(0, -4) : [])
  fs.rmSync(path.join(output, old), { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

const failures = [];
const check = (what, ok, seen) => {
  if (!ok) failures.push(`${what}: ${JSON.stringify(seen)}`);
};
const attempt = async (what, work) => {
  try {
    return await work();
  } catch (error) {
    failures.push(`${what}: ${error.message}`);
    return undefined;
  }
};

// What the page's sync client does first: the sign-in settings from the server it was told.
const readConfig = `const base = window.__TASKLARK_NATIVE__.values?.syncServerBase;
  try { const r = await fetch(base + "/api/config"); return {base, status: r.status, body: await r.json()}; }
  catch (e) { return {base, failed: String(e)}; }`;

const bridge = `const handler = window.webkit.messageHandlers.tasklark;
  const call = async (name, args = {}) => {
    const reply = JSON.parse(await handler.postMessage(JSON.stringify({op: "command", args: {name, args}})));
    if ("err" in reply) throw new Error(name + ": " + reply.err);
    return reply.ok;
  };
  const base = window.__TASKLARK_NATIVE__.values.syncServerBase;`;
const signInByBridge = `${bridge} return await call("auth_sign_in", await (await fetch(base + "/api/config")).json());`;
// The REST call with the bearer token (a CORS preflight) until both people are known, and the hub.
const restAndHub = `${bridge} const token = await call("auth_token");
  let people = "";
  while (people !== "Ann Archer,Ben Baker") {
    const state = await (await fetch(base + "/api/state", {headers: {Authorization: "Bearer " + token}})).json();
    people = state.people.map((p) => p.name).sort().join();
    await new Promise((r) => setTimeout(r, 50));
  }
  const negotiated = await (await fetch(base + "/api/changes/negotiate?negotiateVersion=1",
    {method: "POST", headers: {Authorization: "Bearer " + token}})).json();
  const socket = new WebSocket(base.replace(/^https/, "wss") + "/api/changes?id=" +
    encodeURIComponent(negotiated.connectionToken) + "&access_token=" + encodeURIComponent(token));
  const handshake = await new Promise((done) => {
    socket.onopen = () => socket.send(JSON.stringify({protocol: "json", version: 1}) + "\x1e");
    socket.onmessage = (event) => done(String(event.data));
    socket.onclose = (event) => done("closed " + event.code);
  });
  socket.close();
  return {people, handshake};`;

const folder = path.join(out, "demo");
const { ready, copies, stop } = await startSharing({ folder, program, log: path.join(out, "sharing.log") });
try {
  for (const copy of copies) {
    const config = await attempt(`${copy.name}: /api/config`, () => copy.evaluate(readConfig));
    check(`${copy.name}: the page's server is the setup's`, config?.base === ready.server, config);
    check(`${copy.name}: /api/config from the program's origin`, config?.status === 200, config);
  }
  // ---- Until the page has its sign-in entry: the host's sign-in through the page's bridge.
  const person = { ann: "Ann Archer", ben: "Ben Baker" };
  for (const copy of copies) {
    const signedIn = await attempt(`${copy.name}: sign-in`, () => copy.evaluate(signInByBridge, 120));
    check(`${copy.name}: signed in through the stand-in`, signedIn?.name === person[copy.name], signedIn);
    check(
      `${copy.name}: auth.json in its own data folder`,
      fs.existsSync(path.join(copy.folder, "data/com.velmora.tasklark/auth.json")),
      copy.folder,
    );
  }
  // At once: a person joins the directory with their first call.
  const seen = await Promise.all(
    copies.map((copy) => attempt(`${copy.name}: REST and hub`, () => copy.evaluate(restAndHub))),
  );
  copies.forEach((copy, i) => {
    check(
      `${copy.name}: both people in the server's directory`,
      seen[i]?.people === "Ann Archer,Ben Baker",
      seen[i],
    );
    check(`${copy.name}: the hub's handshake over wss`, seen[i]?.handshake === "{}\x1e", seen[i]);
  });
  // ----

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
const { stdout: left } = await promisify(execFile)("pgrep", ["-af", `${folder}/`]).catch(() => ({
  stdout: "",
}));
check("no process of the setup outlived it", left === "", left);

if (failures.length) {
  for (const failure of failures) console.log(`FAIL: ${failure}`);
  for (const file of ["sharing.log", "demo/ann/program.log", "demo/ben/program.log", "demo/server.log"]) {
    console.log(`--- ${file}`);
    console.log(fs.readFileSync(path.join(out, file), "utf8").split("\n").slice(-20).join("\n"));
  }
}
console.log(`${failures.length ? "FAILED" : "passed"}; output in ${out}`);
process.exit(failures.length ? 1 : 0);
