// One copy of the test program with a profile of its own (home, data and runtime folders, page
// probe) on a virtual display of its own, for the end-to-end tests of what it keeps on disk. The
// copy is driven as the sharing setup's copies are (tools/demo/driver.mjs).
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Checks, Copy, runFolder, until } from "../../tools/demo/driver.mjs";

export const APP_FOLDER = "com.velmora.tasklark";

/** Starts Xvfb on a free display; answers {display, stop}. */
export async function startDisplay(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "display");
  fs.rmSync(file, { force: true });
  const out = fs.openSync(file, "w");
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", out],
  });
  const ended = new Promise((resolve) => xvfb.on("exit", resolve));
  const number = await until(30, () => fs.readFileSync(file, "utf8").trim(), "Xvfb's display");
  return {
    display: `:${number}`,
    stop: async () => {
      if (xvfb.exitCode === null) xvfb.kill("SIGTERM");
      await ended;
    },
  };
}

/**
 * A profile folder with a start script (its own session bus; the umask given), ready for
 * `copy.restart()`; answers the copy, whose `data` is the program's own data folder.
 */
export function makeProfile(folder, { program, display, umask = "022" }) {
  fs.rmSync(folder, { recursive: true, force: true });
  for (const sub of ["home", "data", "config", "probe"]) fs.mkdirSync(path.join(folder, sub), { recursive: true });
  fs.mkdirSync(path.join(folder, "run"), { mode: 0o700 });
  const fifo = spawnSync("mkfifo", [path.join(folder, "probe", "in")], { encoding: "utf8" });
  if (fifo.status !== 0) throw new Error(`mkfifo: ${fifo.stderr}`);
  const env = {
    DISPLAY: display,
    GDK_BACKEND: "x11",
    HOME: path.join(folder, "home"),
    XDG_DATA_HOME: path.join(folder, "data"),
    XDG_CONFIG_HOME: path.join(folder, "config"),
    XDG_RUNTIME_DIR: path.join(folder, "run"),
    TASKLARK_TEST_PAGE_PROBE: path.join(folder, "probe"),
  };
  const lines = [
    "#!/usr/bin/env bash",
    ...Object.entries(env).map(([key, value]) => `export ${key}=${JSON.stringify(value)}`),
    "unset WAYLAND_DISPLAY",
    `umask ${umask}`,
    `exec dbus-run-session -- ${JSON.stringify(program)} >>${JSON.stringify(path.join(folder, "program.log"))} 2>&1`,
  ];
  fs.writeFileSync(path.join(folder, "start"), `${lines.join("\n")}\n`, { mode: 0o755 });
  const copy = new Copy(path.basename(folder), folder, display);
  copy.data = path.join(folder, "data", APP_FOLDER);
  return copy;
}

/** Ends the copy as a logout does (SIGTERM) and waits until it is gone. */
export async function endCopy(copy) {
  const pid = await copy.pid();
  fs.rmSync(path.join(copy.folder, "window"), { force: true });
  process.kill(pid, "SIGTERM");
  await until(
    30,
    () => {
      try {
        process.kill(pid, 0);
        return false;
      } catch {
        return true;
      }
    },
    `${copy.name}'s program to end`,
  );
}

/**
 * The processes of the copy's profile still running: the program's web-engine processes outlive a
 * SIGKILL of the program for a moment, closing the local-storage database (its log files go then).
 */
export function profileProcesses(copy) {
  const mark = `XDG_DATA_HOME=${path.join(copy.folder, "data")}`;
  return fs.readdirSync("/proc").filter((pid) => {
    try {
      // A process that has ended but is not reaped yet shows no environment.
      return /^\d+$/.test(pid) && fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(mark);
    } catch {
      return false;
    }
  });
}

/** Ends the copy at once (SIGKILL) and waits until nothing of it is left to write its data folder. */
export async function killWhole(copy) {
  await copy.kill();
  await until(30, () => profileProcesses(copy).length === 0, `${copy.name}'s web-engine processes to end`);
}

/** Puts the host's copy of a key (and its version, when given) into the profile before a start. */
export function writeHostCopy(copy, key, text, version) {
  const store = path.join(copy.data, "page-store");
  fs.mkdirSync(store, { recursive: true });
  fs.writeFileSync(path.join(store, key), text);
  if (version !== undefined) fs.writeFileSync(path.join(store, `${key}.version`), String(version));
}

export function readHostCopyFile(copy, key) {
  const file = path.join(copy.data, "page-store", key);
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null;
}

/** The texts of the to-dos the main window draws, in order. */
export function shownTodos(copy) {
  return copy.evaluate(`return [...document.querySelectorAll(".todo-item .todo-text")].map((f) => f.value)`);
}

/** Puts the caret at the end of the to-do's text field, as a click there does. */
export function focusTodo(copy, id) {
  return copy.evaluate(
    `const f = document.querySelector('[data-id="${id}"] .todo-text'); if (!f) return false;
     f.scrollIntoView({ block: "center" }); f.focus(); f.setSelectionRange(f.value.length, f.value.length);
     return true`,
  );
}

/** Whether the web engine's local-storage database on disk (or its log) holds the text. */
export function localStorageHas(copy, text) {
  const wanted = Buffer.from(text, "utf16le");
  const folder = path.join(copy.data, "webview", "localstorage");
  if (!fs.existsSync(folder)) return false;
  return fs.readdirSync(folder).some((name) => {
    try {
      return fs.readFileSync(path.join(folder, name)).includes(wanted);
    } catch {
      // A journal gone meanwhile.
      return false;
    }
  });
}

/**
 * A test's run from its command line (<tasklark-test> <output folder>): its folder, its checks, a
 * display of its own, and the copies it makes, ended with `finish`.
 */
export async function startRun() {
  const [program, output] = process.argv.slice(2);
  const out = runFolder(output);
  const checks = new Checks(out);
  const screen = await startDisplay(path.join(out, "display"));
  const copies = [];
  return {
    program,
    out,
    checks,
    check: checks.check.bind(checks),
    attempt: checks.attempt.bind(checks),
    /** A fresh profile, whose window is the one pictured at a first failure. */
    profile(name, options = {}) {
      const copy = makeProfile(path.join(out, name), { program, display: screen.display, ...options });
      copies.push(copy);
      checks.windows = [copy];
      return copy;
    },
    async stop() {
      for (const copy of copies) await copy.stopRestarted().catch(() => {});
      // A copy already ended has no window file: asking for its window would wait out its time limit.
      for (const copy of copies)
        if (fs.existsSync(path.join(copy.folder, "window"))) await copy.kill().catch(() => {});
      await screen.stop();
    },
  };
}
