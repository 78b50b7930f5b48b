// Drives the local sharing setup (sharing.sh) from a test or a benchmark: starts it, then works
// each copy's window as a user does (xdotool clicks and keys on the display) and reads what its
// page shows through the copy's page probe (probe/in, probe/out: see sharing.sh --help).
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const here = path.dirname(new URL(import.meta.url).pathname);

/** Polls until `check` answers something truthy (a state), for at most `seconds`. */
export async function until(seconds, check, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function jsString(text) {
  return JSON.stringify(String(text));
}

/** One copy of the program: its person, folder, window and page probe. */
export class Copy {
  constructor(name, folder, display) {
    this.name = name;
    this.folder = folder;
    this.display = display;
    // Every window of the program, its menus too, has the product's class, whatever the file is called.
    this.windowClass = "tasklark";
    this.queue = Promise.resolve();
    /** Process groups of the starts made by `restart`, ended by the setup's stop. */
    this.started = [];
  }

  env() {
    return { ...process.env, DISPLAY: this.display };
  }

  async window() {
    const file = path.join(this.folder, "window");
    return until(
      90,
      () => fs.existsSync(file) && fs.readFileSync(file, "utf8").trim(),
      `${this.name}'s window`,
    );
  }

  /** Runs `body` (an async function body) in the main window's page; answers its value or throws. */
  evaluate(body, seconds = 60) {
    return this.evaluateIn("main", body, seconds);
  }

  /** The same in the page of the window with that label. */
  evaluateIn(label, body, seconds = 60) {
    const asked = this.queue.then(async () => {
      const out = path.join(this.folder, "probe", "out");
      const count = () => (fs.existsSync(out) ? fs.readFileSync(out, "utf8").split("\n").length - 1 : 0);
      const index = count();
      await fs.promises.writeFile(
        path.join(this.folder, "probe", "in"),
        `${label} ${body.replace(/\n/g, " ")}\n`,
      );
      await until(seconds + 30, () => count() > index, `${this.name}'s page to answer`);
      const answer = JSON.parse(fs.readFileSync(out, "utf8").split("\n")[index]);
      if ("err" in answer) throw new Error(`${this.name}'s page: ${answer.err}`);
      return answer.ok;
    });
    this.queue = asked.catch(() => {});
    return asked;
  }

  /** Waits until the copy's main window has its page (a copy started by hand). */
  opened(seconds = 90) {
    const asked = () =>
      this.evaluate(
        `return location.origin === "tasklark://localhost" && document.readyState === "complete"`,
      ).catch((error) => {
        if (error.message.endsWith("window not found")) return undefined;
        throw error;
      });
    return until(seconds, asked, `${this.name}'s main window`);
  }

  /** Waits in the page until `expression` is truthy; answers its value (an element: true). */
  waitFor(expression, seconds = 60) {
    return this.evaluate(
      `const end = Date.now() + ${seconds * 1000};
       for (;;) { const v = (${expression}); if (v) return v instanceof Node ? true : v;
         if (Date.now() > end) throw new Error("still false: " + ${jsString(expression)});
         await new Promise((r) => setTimeout(r, 20)); }`,
      seconds,
    );
  }

  /** Runs a tool on the copy's display; answers its output. */
  async run(tool, args) {
    return (await run(tool, args.map(String), { env: this.env() })).stdout;
  }

  async xdotool(...args) {
    await this.run("xdotool", args);
  }

  /** Gives the window the keyboard focus, as a user coming back to it does. */
  async focus() {
    await this.xdotool("windowfocus", "--sync", await this.window());
  }

  /** Focuses the window and clicks the middle of the last element for which `test` holds. */
  async click(test, { button = 1 } = {}) {
    const at = await this.waitFor(
      `(() => { const e = [...document.querySelectorAll("*")].filter(${test}).at(-1);
         if (!e) return null; const r = e.getBoundingClientRect();
         return r.width && r.height ? {x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2)} : null; })()`,
      30,
    );
    const id = await this.window();
    await this.xdotool("windowfocus", "--sync", id);
    await this.xdotool("mousemove", "--window", id, at.x, at.y, "click", button);
  }

  /** Keys into the focused element of the window, as typed. */
  async type(text) {
    const id = await this.window();
    await this.xdotool("windowfocus", "--sync", id);
    await this.xdotool("type", "--delay", 30, text);
  }

  async key(...names) {
    const id = await this.window();
    await this.xdotool("windowfocus", "--sync", id);
    await this.xdotool("key", ...names);
  }

  /** The program's process id, as its window tells it. */
  async pid() {
    return Number((await this.run("xdotool", ["getwindowpid", await this.window()])).trim());
  }

  /** Ends the program at once with SIGKILL, as a crash or a power cut would; answers once it is gone. */
  async kill() {
    const pid = await this.pid();
    fs.rmSync(path.join(this.folder, "window"));
    process.kill(pid, "SIGKILL");
    await until(30, () => !alive(pid), `${this.name}'s program to end`);
  }

  /** Starts the copy again from its folder (its start script); answers once its page has loaded. */
  async restart() {
    const child = spawn(path.join(this.folder, "start"), [], { detached: true, stdio: "ignore" });
    this.started.push({ child, ended: new Promise((resolve) => child.on("exit", resolve)) });
    // Its window: the shown one of the program whose process has this copy's data folder.
    const data = `XDG_DATA_HOME=${path.join(this.folder, "data")}`;
    const id = await until(
      90,
      async () => {
        const found = await this.run("xdotool", [
          "search",
          "--onlyvisible",
          "--classname",
          `^${this.windowClass}$`,
        ]).catch(() => "");
        for (const window of found.split("\n").filter(Boolean)) {
          const pid = await this.run("xdotool", ["getwindowpid", window]).catch(() => "");
          let environ = [];
          try {
            environ = fs.readFileSync(`/proc/${pid.trim()}/environ`, "utf8").split("\0");
          } catch {
            // Gone meanwhile, or not a process of this user.
          }
          if (environ.includes(data)) return window;
        }
        return undefined;
      },
      `${this.name}'s window after the restart`,
    );
    fs.writeFileSync(path.join(this.folder, "window"), `${id}\n`);
    await this.opened();
  }

  /** Ends what `restart` started (SIGTERM to each group, as the setup's stop does). */
  async stopRestarted() {
    for (const { child, ended } of this.started) {
      if (child.exitCode === null && child.signalCode === null) process.kill(-child.pid, "SIGTERM");
      await ended;
    }
  }

  /** Saves a picture of the window into `file` (PNG). */
  async screenshot(file) {
    await run("import", ["-window", await this.window(), file], { env: this.env() });
    return file;
  }
}

/**
 * Lays out a copy's folder for `Copy.restart`: a home, a data folder (its XDG_DATA_HOME, answered),
 * the page probe's FIFO and a start script that runs `program` on X11 with them.
 */
export async function copyFolder(folder, program) {
  const data = path.join(folder, "data");
  fs.mkdirSync(path.join(folder, "probe"), { recursive: true });
  fs.mkdirSync(path.join(folder, "home"), { recursive: true });
  spawn("mkfifo", [path.join(folder, "probe", "in")]).on("exit", () => {});
  await until(10, () => fs.existsSync(path.join(folder, "probe", "in")), "the probe's FIFO");
  fs.writeFileSync(
    path.join(folder, "start"),
    `#!/bin/sh
export HOME='${folder}/home' XDG_DATA_HOME='${data}' XDG_CONFIG_HOME='${folder}/home/.config'
export TASKLARK_TEST_PAGE_PROBE='${folder}/probe' GDK_BACKEND=x11
unset WAYLAND_DISPLAY
exec '${program}' >>'${folder}/program.log' 2>&1
`,
    { mode: 0o755 },
  );
  return data;
}

/** Starts sharing.sh on a virtual display; answers {ready, copies, stop}. */
export async function startSharing({ folder, program, port = 0, log }) {
  fs.rmSync(folder, { recursive: true, force: true });
  const args = ["--xvfb", "--port", String(port), "--folder", folder];
  if (program) args.push("--program", program);
  const out = fs.openSync(log ?? path.join(path.dirname(folder), "sharing.log"), "w");
  const setup = spawn(path.join(here, "sharing.sh"), args, { stdio: ["ignore", out, out] });
  const ended = new Promise((resolve) => setup.on("exit", resolve));
  const readyFile = path.join(folder, "ready.json");
  await Promise.race([
    until(180, () => fs.existsSync(readyFile), "the sharing setup"),
    ended.then((status) => {
      throw new Error(`the sharing setup ended (${status}) before it was ready`);
    }),
  ]);
  const ready = JSON.parse(fs.readFileSync(readyFile, "utf8"));
  const copies = ready.folders.map((dir) => new Copy(path.basename(dir), dir, ready.display));
  const stop = async () => {
    for (const copy of copies) await copy.stopRestarted();
    if (setup.exitCode === null) setup.kill("SIGTERM");
    await ended;
  };
  return { ready, copies, stop };
}

/** Median and 95th percentile (nearest rank) of a list of numbers. */
export function percentiles(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const rank = (p) => sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
  return { median: rank(0.5), p95: rank(0.95) };
}

/** The identity stand-in's control endpoints (its README): `control("stats")`, `control("token", {answer})`. */
export function identityControl(ready, folder) {
  const ca = fs.readFileSync(path.join(folder, "tls", "ca.crt"));
  return (name, body) =>
    new Promise((resolve, reject) => {
      const method = body === undefined ? "GET" : "POST";
      const headers = { "content-type": "application/json" };
      const asked = https.request(`${ready.identity}/_control/${name}`, { method, ca, headers }, (res) => {
        let text = "";
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () =>
          res.statusCode === 200
            ? resolve(JSON.parse(text))
            : reject(new Error(`the stand-in's ${name} control: ${res.statusCode} ${text}`)),
        );
        res.on("error", reject);
      });
      asked.on("error", reject);
      asked.end(body === undefined ? undefined : JSON.stringify(body));
    });
}

/** The command lines of the processes that name something in `folder` ("" when none). */
export async function processesOf(folder) {
  const { stdout } = await run("pgrep", ["-af", `${folder}/`]).catch(() => ({ stdout: "" }));
  return stdout;
}

/** A run's own folder under `output`, which keeps its newest few runs. */
export function runFolder(output, keep = 4) {
  const out = path.join(output, `run-${process.pid}`);
  const runs = fs.existsSync(output) ? fs.readdirSync(output).map((name) => path.join(output, name)) : [];
  runs.sort((a, b) => fs.statSync(a).mtimeMs - fs.statSync(b).mtimeMs);
  for (const old of runs.slice(0, -keep)) fs.rmSync(old, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  return out;
}

/**
 * The checks of an end-to-end run: failures are collected, a step that throws is one, and the
 * windows are pictured at the first. `finish` prints them with the logs' last lines and exits.
 */
export class Checks {
  constructor(out) {
    this.out = out;
    this.failures = [];
    this.windows = [];
  }

  check(what, ok, seen) {
    if (!ok) this.failures.push(`${what}: ${JSON.stringify(seen)}`);
  }

  async attempt(what, work) {
    try {
      return await work();
    } catch (error) {
      if (!this.failures.length)
        for (const copy of this.windows)
          await copy.screenshot(path.join(this.out, `failed-${copy.name}.png`)).catch(() => {});
      this.failures.push(`${what}: ${error.message}`);
      return undefined;
    }
  }

  /** `logs`: files under the run's folder whose ends are printed on failure. */
  finish(logs) {
    if (this.failures.length) {
      for (const failure of this.failures) console.log(`FAIL: ${failure}`);
      console.log(`pictures of the windows at the first failure: ${this.out}/failed-*.png`);
      for (const file of logs) {
        console.log(`--- ${file}`);
        const text = fs.existsSync(path.join(this.out, file))
          ? fs.readFileSync(path.join(this.out, file), "utf8")
          : "(none)";
        console.log(text.split("\n").slice(-20).join("\n"));
      }
    }
    console.log(`${this.failures.length ? "FAILED" : "passed"}; output in ${this.out}`);
    process.exit(this.failures.length ? 1 : 0);
  }
}
