// The data folder and everything in it are the owner's alone from the first start, whatever umask
// the program starts with: the real program (the test build on a virtual display), a fresh profile
// per umask, read afterwards as nobody (setpriv), as another account of the machine would.
// Usage: node profile_modes.mjs <tasklark-test> <output folder>
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { until } from "../../tools/demo/driver.mjs";
import { killWhole, readHostCopyFile, startRun } from "./profile.mjs";

const run = await startRun();
const { out, check, attempt, checks } = run;

const modeOf = (file) => fs.lstatSync(file).mode & 0o777;
const asNobody = (...command) =>
  spawnSync("setpriv", ["--reuid=65534", "--regid=65534", "--clear-groups", ...command], { encoding: "utf8" });

try {
  for (const umask of ["022", "000"]) {
    const name = `umask-${umask}`;
    const copy = run.profile(name, { umask });
    // Nobody must be able to reach the profile up to the program's own folder, as in a home.
    fs.chmodSync(out, 0o755);
    for (const dir of [copy.folder, path.join(copy.folder, "data")]) fs.chmodSync(dir, 0o755);
    await attempt(`${name}: started`, () => copy.restart());
    // A to-do typed, so that the host's copy and local storage are on disk.
    await attempt(`${name}: a to-do added`, async () => {
      // "New todo" on the empty list, by its key.
      await copy.key("Return");
      await until(20, () => copy.evaluate(`return document.activeElement?.classList.contains("todo-text")`), "a new to-do");
      await copy.type("secret plans");
      await until(20, () => readHostCopyFile(copy, "workspaces")?.includes("secret plans"), "the host's copy");
      await until(30, () => fs.existsSync(path.join(copy.data, "webview", "localstorage")), "local storage");
    });
    // Walked once nothing writes the folder any more.
    await attempt(`${name}: ended`, () => killWhole(copy));
    const wide = [];
    const walk = (file) => {
      const stat = fs.lstatSync(file);
      if (stat.isSymbolicLink()) return;
      const most = stat.isDirectory() ? 0o700 : 0o600;
      if ((stat.mode & 0o777 & ~most) !== 0) wide.push(`${path.relative(copy.data, file) || "."} ${(stat.mode & 0o777).toString(8)}`);
      if (stat.isDirectory()) for (const entry of fs.readdirSync(file)) walk(path.join(file, entry));
    };
    walk(copy.data);
    check(`${name}: nothing in the data folder is open to others`, wide.length === 0, wide);
    for (const [folder, mode] of [[".", 0o700], ["webview", 0o700], ["webview/localstorage", 0o700], ["page-store", 0o700]])
      check(`${name}: ${folder} is 0700`, fs.existsSync(path.join(copy.data, folder)) && modeOf(path.join(copy.data, folder)) === mode);
    const database = path.join(copy.data, "webview/localstorage/tasklark_localhost_0.localstorage");
    check(`${name}: the database is 0600`, fs.existsSync(database) && modeOf(database) === 0o600);
    for (const file of [database, path.join(copy.data, "page-store/workspaces")]) {
      const read = asNobody("cat", file);
      check(`${name}: nobody cannot read ${path.relative(copy.data, file)}`, read.status !== 0 && !read.stdout.includes("secret"), read.stderr);
    }
    const listed = asNobody("ls", copy.data);
    check(`${name}: nobody cannot list the data folder`, listed.status !== 0, listed.stdout);
  }
} finally {
  await run.stop();
}
checks.finish(["umask-022/program.log", "umask-000/program.log"]);
