// The contrast of every text in the real web engine (WebKitGTK), in the test program on a virtual
// display with a window manager: the main window with the list of the browser test's fixture, quick
// add, the shortcuts and the themes window, each shown as a user opens it, in light and dark themes.
// Then every theme at Normal and Compact: the root and to-do font sizes, a tab name's drawn height and
// the check circles on their text line. The page's own measurements (web/tests/contrast) go in through
// the page probe; the tables are printed, and each window is kept as a picture.
// Usage, from web/ (for its TypeScript loader), under xvfb-run and dbus-run-session:
//   node --import tsx ../tests/e2e/contrast.mjs <tasklark-test> <output folder>
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  Checks,
  Copy,
  copyFolder,
  runFolder,
  until,
} from "../../tools/demo/driver.mjs";
import { findTheme, THEMES } from "../../web/src/appearance/themes.ts";
import { measureExpression } from "../../web/tests/contrast/bundle.ts";
import { CONTRAST_WORKSPACES } from "../../web/tests/contrast/fixture.ts";
import { failingTexts, themeLines } from "../../web/tests/contrast/table.ts";
import {
  sizeProblems,
  TEXT_SIZES_EXPRESSION,
} from "../../web/tests/contrast/textSizes.ts";

const [program, output] = process.argv.slice(2);
const out = runFolder(output);
const checks = new Checks(out);
const check = checks.check.bind(checks);
const attempt = checks.attempt.bind(checks);
/** Light and dark, each with the palette drawn darker or lighter than the page's default. */
const MEASURED = ["catppuccin-latte", "flexoki-light", "tasklark", "nord"];

const folder = path.join(out, "copy");
const data = await copyFolder(folder, program);
const kept = path.join(data, "com.velmora.tasklark/page-store");
fs.mkdirSync(kept, { recursive: true });
fs.writeFileSync(
  path.join(kept, "workspaces"),
  JSON.stringify(CONTRAST_WORKSPACES),
);

const windowManager = spawn("openbox", [], { stdio: "ignore" });
const copy = new Copy("copy", folder, process.env.DISPLAY);
checks.windows = [copy];
const measure = `return ${measureExpression()};`;
const shown = async (title) =>
  (
    await copy
      .run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`])
      .catch(() => "")
  ).trim();
const picture = async (name, title) => {
  const window = title ? await shown(title) : await copy.window();
  await copy
    .run("import", ["-window", window, path.join(out, `${name}.png`)])
    .catch(() => {});
};
/** Waits for a window's page to have drawn its view and finished its entrance. */
const settled = (label) =>
  until(
    30,
    () =>
      copy
        .evaluateIn(
          label,
          `if (!document.querySelector("#root[data-view]")) return false;
           for (const a of document.getAnimations()) { try { a.finish(); } catch {} }
           return true;`,
        )
        .catch(() => false),
    `the ${label} window's view`,
  );

/** Presses a theme's card in the themes window, as a user keeps a theme; the others follow. */
const choose = async (theme) => {
  await settled("themes");
  await copy.evaluateIn(
    "themes",
    `const end = Date.now() + 20000;
         for (;;) {
           const card = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(theme.name)});
           if (card) { card.click(); return true; }
           if (Date.now() > end) throw new Error("no card for the theme");
           await new Promise((r) => setTimeout(r, 50));
         }`,
  );
  return copy.waitFor(
    `document.documentElement.dataset.theme === ${JSON.stringify(theme.id)}`,
    20,
  );
};
/** Presses the themes window's Normal or Compact button. */
const density = async (title, level) => {
  await copy.evaluateIn(
    "themes",
    `document.querySelector('button[title=${JSON.stringify(title)}]').click(); return true;`,
  );
  return copy.waitFor(
    `getComputedStyle(document.documentElement).getPropertyValue("--density").trim() === "${level / 4}"`,
    20,
  );
};

try {
  const started = await attempt("the start", async () => {
    await copy.restart();
    return true;
  });
  if (!started) throw new Error("no window");
  for (const id of MEASURED) {
    const theme = findTheme(id);
    const rows = [];
    const take = async (label, state) => {
      await settled(label);
      const seen = await copy.evaluateIn(label, measure);
      check(
        `${id}: texts measured in ${label}`,
        seen.texts.length > 2,
        seen.texts.length,
      );
      rows.push(
        ...seen.texts.map((text) => ({ ...text, window: label, state })),
      );
    };
    // Its card clicked in the themes window, as a user keeps a theme; the others follow through storage.
    const themed = await attempt(`${id}: the theme chosen`, () =>
      choose(theme),
    );
    if (!themed) continue;

    await attempt(`${id}: the main window`, async () => {
      await copy.focus();
      await copy.waitFor(
        `document.querySelector(".completed-header button")`,
        20,
      );
      await copy.evaluate(
        `for (const b of document.querySelectorAll(".completed-header button[aria-expanded=false]")) b.click();
         return true;`,
      );
      await copy.waitFor(
        `document.querySelectorAll(".todo-item").length >= 7`,
        20,
      );
      await take("main", "list");
      await picture(`${id}-main`);
    });

    await attempt(`${id}: quick add`, async () => {
      await copy.xdotool("key", "super+shift+q");
      await until(20, () => shown("Quick add"), "quick add shown");
      await take("quickadd", "shown");
      await picture(`${id}-quickadd`, "Quick add");
      await copy.xdotool("key", "Escape");
      await until(
        20,
        async () => !(await shown("Quick add")),
        "quick add hidden",
      );
    });

    await attempt(`${id}: the shortcuts window`, async () => {
      await copy.key("F1");
      await until(
        20,
        () => shown("Keyboard shortcuts"),
        "the shortcuts window shown",
      );
      await take("shortcuts", "shown");
      await picture(`${id}-shortcuts`, "Keyboard shortcuts");
      await copy.xdotool("key", "Escape");
      await until(
        20,
        async () => !(await shown("Keyboard shortcuts")),
        "the shortcuts window hidden",
      );
    });

    await attempt(`${id}: the themes window`, async () => {
      // The options menu's entry, pressed in the page: no pointer on the screen that could take the
      // focus back to the main window, which the themes window hides on.
      await copy.focus();
      await copy.evaluate(
        `document.getElementById("ellipsis-menu-btn").click(); return true;`,
      );
      await copy.waitFor(
        `[...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.includes("Theme"))`,
        20,
      );
      await copy.evaluate(
        `[...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.includes("Theme")).click(); return true;`,
      );
      await until(20, () => shown("Themes"), "the themes window shown");
      await take("themes", "shown");
      await picture(`${id}-themes`, "Themes");
      await copy.xdotool("key", "Escape");
      await until(
        20,
        async () => !(await shown("Themes")),
        "the themes window hidden",
      );
    });

    console.log(themeLines(theme.name, rows).join("\n"));
    for (const [key, row] of failingTexts(rows))
      check(
        `${id}: ${key} at ${row.ratio.toFixed(2)}:1`,
        false,
        `${row.colour} on ${row.background}`,
      );
  }

  // Every theme at Normal and Compact: the text keeps its size and the circles sit on the text line.
  for (const [title, level] of [
    ["Normal", 0],
    ["Compact", 4],
  ]) {
    let firstHeight;
    const table = [];
    for (const theme of THEMES) {
      await attempt(`${theme.id} at ${title}`, async () => {
        await choose(theme);
        await density(title, level);
        await settled("main");
        const sizes = await copy.evaluate(`return ${TEXT_SIZES_EXPRESSION};`);
        await picture(`${theme.id}-${title}`);
        firstHeight ??= sizes.sampleHeight;
        table.push(
          `${theme.name.padEnd(18)} ${title.padEnd(8)} root ${sizes.rootFont} text ${sizes.textFont.padEnd(5)} ` +
            `drawn ${sizes.sampleHeight} px  circle ${sizes.offsets.join("/")} px`,
        );
        for (const problem of sizeProblems(
          theme.id,
          level,
          sizes,
          firstHeight,
          1,
        ))
          check(problem, false, sizes);
      });
    }
    console.log(table.join("\n"));
  }
} finally {
  await copy.stopRestarted();
  windowManager.kill();
}
checks.finish(["copy/program.log"]);
