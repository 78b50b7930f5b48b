import { expect, test, type Page } from "@playwright/test";
import { SPRING_EASING } from "../../src/appearance/motion";
import { COLOURS } from "../../src/store/cssColor.cases";
import { fixture } from "./fixtures";
import { started } from "./main-helpers";

const rootTheme = (page: Page) => page.evaluate(() => document.documentElement.dataset.theme);
const rootProp = (page: Page, name: string) =>
  page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);

/** Computed style of the first element matching the selector (optionally of a pseudo-element). */
function style(page: Page, selector: string, property: string, pseudo?: string) {
  return page.evaluate(
    ([sel, prop, pse]) => {
      const element = document.querySelector(sel);
      if (!element) throw new Error(`no ${sel}`);
      return getComputedStyle(element, pse ?? null).getPropertyValue(prop);
    },
    [selector, property, pseudo] as const,
  );
}

test.describe("windows follow the themes window through storage", () => {
  test("a preview re-themes the other windows while the themes window keeps its own", async ({ context }) => {
    const main = await context.newPage();
    await main.goto("/index.html?label=main");
    await main.evaluate(() => localStorage.setItem("themePreview", "gruvbox"));
    await main.reload();
    await started(main);
    // A preview left over from an earlier run is gone once the main window starts.
    expect(await main.evaluate(() => localStorage.getItem("themePreview"))).toBeNull();
    expect(await rootTheme(main)).toBe("tasklark");

    const quickadd = await context.newPage();
    await quickadd.goto("/index.html?label=quickadd");
    const themes = await context.newPage();
    await themes.goto("/index.html?label=themes");
    const nord = themes.locator('[data-theme-id="nord"]');

    await nord.hover();
    await expect.poll(() => rootTheme(main)).toBe("nord");
    await expect.poll(() => rootTheme(quickadd)).toBe("nord");
    expect(await rootTheme(themes)).toBe("tasklark");

    // Leaving the grid brings back the stored theme.
    await themes.mouse.move(5, 5);
    await expect.poll(() => rootTheme(main)).toBe("tasklark");
    await expect.poll(() => rootTheme(quickadd)).toBe("tasklark");

    await nord.click();
    await expect.poll(() => rootTheme(main)).toBe("nord");
    expect(await rootTheme(themes)).toBe("nord");
    await expect(nord).toHaveAttribute("aria-pressed", "true");
    await expect(themes.locator('[data-theme-id="tasklark"]')).toHaveAttribute("aria-pressed", "false");
    expect(
      await themes.evaluate(() => [localStorage.getItem("theme"), localStorage.getItem("themePreview")]),
    ).toEqual(["nord", null]);

    // Escape hides the window and drops a preview in progress.
    await themes.locator('[data-theme-id="gruvbox"]').hover();
    await expect.poll(() => rootTheme(main)).toBe("gruvbox");
    await themes.keyboard.press("Escape");
    await expect.poll(() => rootTheme(main)).toBe("nord");
    expect(await themes.evaluate(() => window.__tasklarkFake?.windows.get("themes")?.visible)).toBe(false);
  });

  test("the density control changes every window at once", async ({ context }) => {
    const main = await context.newPage();
    await main.goto("/index.html?label=main");
    const themes = await context.newPage();
    await themes.goto("/index.html?label=themes");
    const density = () =>
      main.evaluate(() => [
        document.documentElement.hasAttribute("data-density"),
        document.documentElement.style.getPropertyValue("--density"),
      ]);
    await started(main);
    expect(await density()).toEqual([false, "0"]);
    await themes.getByTitle("Compact").click();
    await expect.poll(density).toEqual([true, "1"]);
    await expect(themes.getByRole("slider", { name: "Density" })).toHaveAttribute(
      "aria-valuetext",
      "Compact",
    );
    await themes.getByRole("slider", { name: "Density" }).fill("2");
    await expect.poll(density).toEqual([true, "0.5"]);
    await expect(themes.getByText("Cosy")).toBeVisible();
    await themes.getByTitle("Normal").click();
    await expect.poll(density).toEqual([false, "0"]);
    expect(await themes.evaluate(() => localStorage.getItem("density"))).toBe("0");
  });

  test("a stored theme that names none shows the first", async ({ page }) => {
    await page.goto("/index.html?label=main");
    await page.evaluate(() => localStorage.setItem("theme", "nope"));
    await page.reload();
    await started(page);
    expect(await rootTheme(page)).toBe("tasklark");
  });

  test("the themes window fits itself to its content once and hides when it loses focus", async ({
    page,
  }) => {
    await page.setViewportSize({ width: 420, height: 700 });
    await page.goto("/index.html?label=themes");
    await expect(page.locator('[data-theme-id="nord"]')).toBeVisible();
    const sizes = await page.evaluate(() =>
      window.__tasklarkFake?.calls.filter((c) => c.op === "window:set_size").map((c) => c.args),
    );
    const height = await page.locator(".themes-window").evaluate((el) => el.getBoundingClientRect().height);
    expect(sizes).toEqual([{ label: "themes", unit: "logical", width: 420, height: Math.ceil(height) }]);
    await page.evaluate(() => {
      localStorage.setItem("themePreview", "nord");
      window.__tasklarkFake?.focusWindow("themes", false);
    });
    expect(await page.evaluate(() => window.__tasklarkFake?.windows.get("themes")?.visible)).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem("themePreview"))).toBeNull();
    await page.screenshot({ path: test.info().outputPath("themes-window.png") });
  });
});

// Faces named for Windows are asked for only there; elsewhere every font list is its generic family
// (the mono face named before it, the sans face for a handwriting list), so the first layout searches
// the font configuration for no family the system lacks.
const WINDOWS_AGENT =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0";
for (const [platform, userAgent, themeFont, plainFont, titleFont] of [
  ["Linux", undefined, /^"DejaVu Sans Mono", monospace$/, /^sans-serif$/, /^sans-serif$/],
  ["Windows", WINDOWS_AGENT, /^"Cascadia Code"/, /"Segoe UI Variable Text"/, /^"Ink Free"/],
] as const) {
  test.describe(`fonts on ${platform}`, () => {
    test.use({ userAgent });

    test("the theme's own font reaches every window and goes again", async ({ context }) => {
      const main = await context.newPage();
      await main.goto("/index.html?label=main");
      await started(main);
      expect(await style(main, "body", "font-family")).toMatch(plainFont);
      const title = main.getByText("tasklark", { exact: true });
      expect(await title.evaluate((el) => getComputedStyle(el).fontFamily)).toMatch(titleFont);
      const themes = await context.newPage();
      await themes.goto("/index.html?label=themes");
      const card = themes.locator('[data-theme-id="hackerman"]');
      expect(await card.evaluate((el) => getComputedStyle(el).fontFamily)).toMatch(themeFont);
      await card.click();
      await expect.poll(() => style(main, "body", "font-family")).toMatch(themeFont);
      await themes.locator('[data-theme-id="flexoki-light"]').click();
      // A card under the pointer previews its theme, whichever the click scrolled there.
      await themes.mouse.move(0, 0);
      await expect.poll(() => rootTheme(main)).toBe("flexoki-light");
      expect(await rootProp(main, "--font-sans")).toBe("");
      expect(await style(main, "body", "font-family")).toMatch(plainFont);
      expect(await rootProp(main, "--fg")).toBe("0 0 0");
      expect(await rootProp(main, "--shadow-alpha")).toBe("0.16");
    });
  });
}

test.describe("stylesheet", () => {
  test("an element's own --accent colours its accent utilities", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const colours = await page.evaluate(() => {
      const make = (parent: HTMLElement, css: string, cls = "") => {
        const el = document.createElement("div");
        el.className = cls;
        el.style.cssText = css;
        parent.appendChild(el);
        return el;
      };
      const workspace = make(document.body, "--accent: var(--ws-3)");
      const tinted = make(workspace, "", "bg-accent/15");
      const reference = make(
        document.body,
        "background-color: color-mix(in oklab, #a3e635 15%, transparent)",
      );
      const plain = make(document.body, "", "bg-accent/15");
      // Not a colour: the registered property refuses it and the element inherits its parent's.
      const broken = make(workspace, "--accent: url(x)", "bg-accent");
      const bg = (el: HTMLElement) => getComputedStyle(el).backgroundColor;
      return {
        tinted: bg(tinted),
        reference: bg(reference),
        plain: bg(plain),
        accent: getComputedStyle(workspace).getPropertyValue("--accent"),
        broken: bg(broken),
      };
    });
    expect(colours.accent).toBe("rgb(163, 230, 53)");
    expect(colours.tinted).toBe(colours.reference);
    expect(colours.plain).not.toBe(colours.tinted);
    expect(colours.broken).toBe("rgb(163, 230, 53)");
  });

  test("a palette colour follows the theme and another colour stays", async ({ page }) => {
    for (const [theme, slot0] of [
      ["tasklark", "rgb(248, 113, 113)"],
      ["nord", "rgb(255, 166, 172)"],
    ]) {
      await page.goto(fixture("appearance", `theme=${theme}`));
      const [palette, fixed] = await page.evaluate(() => {
        const paint = (colour: string) => {
          const el = document.createElement("div");
          el.style.backgroundColor = window.__appearance?.workspaceColorVar(colour) ?? "";
          document.body.appendChild(el);
          return getComputedStyle(el).backgroundColor;
        };
        return [paint("#F87171"), paint("#123456")];
      });
      expect(palette).toBe(slot0);
      expect(fixed).toBe("rgb(18, 52, 86)");
    }
  });

  test("every colour a workspace may keep is one the engine draws", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const refused = await page.evaluate(
      (colours) =>
        colours.filter((colour) => {
          const drawn = window.__appearance?.workspaceColorVar(colour);
          return drawn === undefined || !CSS.supports("color", drawn);
        }),
      [...COLOURS],
    );
    expect(refused).toEqual([]);
  });

  test("scroll fades show only where more content lies beyond the edge", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const fades = (scrollTop: number | "end", tall = true) =>
      page.evaluate(
        async ([top, long]) => {
          const box = document.createElement("div");
          box.className = "scroll-fade-y";
          box.style.cssText = "height: 100px; overflow-y: auto";
          box.innerHTML = `<div style="height: ${long ? 1000 : 50}px"></div>`;
          document.body.appendChild(box);
          box.scrollTop = top === "end" ? box.scrollHeight : top;
          // The scroll timeline takes its position at the next frames.
          for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
          const style = getComputedStyle(box);
          const result = [style.getPropertyValue("--fade-start"), style.getPropertyValue("--fade-end")];
          box.remove();
          return result;
        },
        [scrollTop, tall] as const,
      );
    expect(await fades(0)).toEqual(["0px", "18px"]);
    expect(await fades(450)).toEqual(["18px", "18px"]);
    expect(await fades("end")).toEqual(["18px", "0px"]);
    expect(await fades(0, false)).toEqual(["0px", "0px"]);
  });

  test("the focused to-do is the one whose block holds the focus", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const focused = page.locator("#focused-todo");
    await expect(focused).toHaveText("none");
    await page.locator('[data-id="22"] input').focus();
    await expect(focused).toHaveText("22");
    await page.locator('[data-id="1"] input').focus();
    await expect(focused).toHaveText("1");
    await page.locator('[data-id="1"] input').blur();
    await expect(focused).toHaveText("none");
  });

  test("SPRING_EASING is the stylesheet's --ease-spring", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const [fromSheet, fromScript] = await page.evaluate((curve) => {
      const timing = (value: string) => {
        const el = document.createElement("div");
        el.style.transitionTimingFunction = value;
        document.body.appendChild(el);
        return getComputedStyle(el).transitionTimingFunction;
      };
      return [timing("var(--ease-spring)"), timing(curve)];
    }, SPRING_EASING);
    expect(fromScript).toContain("linear(");
    expect(fromSheet).toBe(fromScript);
  });

  // Computed sizes at levels 0, 1 and 4; the rules move each size in four equal steps.
  const sizes: [selector: string, property: string, levels: [string, string, string], pseudo?: string][] = [
    ["#todo-list > .todo-item ~ .todo-item", "margin-top", ["6px", "5px", "2px"]],
    [".todo-card", "border-top-left-radius", ["12px", "11px", "8px"]],
    [".check", "width", ["18px", "17px", "14px"]],
    [".check svg", "height", ["11px", "10.5px", "9px"]],
    [".check-btn", "padding-top", ["9px", "8px", "5px"]],
    ["input.todo-text", "font-size", ["14px", "13.75px", "13px"]],
    ["input.todo-text", "padding-top", ["8px", "6.75px", "3px"]],
    ["input.todo-text", "line-height", ["20px", "19.5px", "18px"]],
    [".todo-chips", "padding-top", ["8px", "7px", "4px"]],
    [".todo-chips .chip", "height", ["20px", "19px", "16px"]],
    [".todo-card .presence-avatar", "width", ["18px", "17.5px", "16px"]],
    [".todo-presence", "padding-top", ["9px", "7.75px", "4px"]],
    [".add-todo-help", "height", ["36px", "33.5px", "26px"]],
    [".add-todo-help > :first-child", "width", ["37px", "34px", "25px"]],
    [".subtodos > .todo-item", "height", ["25px", "22.5px", "15px"], "::before"],
    [".subtodos > .todo-item", "top", ["-6px", "-5px", "-2px"], "::before"],
  ];
  test("density levels change sizes as tabled", async ({ page }) => {
    for (const [index, level] of [0, 1, 4].entries()) {
      await page.goto(fixture("appearance", `density=${level}`));
      for (const [selector, property, levels, pseudo] of sizes) {
        expect(
          await style(page, selector, property, pseudo),
          `${selector}${pseudo ?? ""} ${property} at ${level}`,
        ).toBe(levels[index]);
      }
    }
  });

  const stopped = [
    ".empty-float",
    ".twinkle",
    ".popover",
    ".search-enter",
    ".quickadd-enter",
    ".modal-enter",
    ".backdrop-enter",
  ];
  const kept = [".border-blink-overlay", ".bg-blink-overlay", ".added-flash"];
  test("reduced motion stops what it should and keeps the blink overlays", async ({ page }) => {
    await page.goto(fixture("appearance"));
    await page.evaluate(
      (classes) => {
        for (const cls of [...classes, ".cheer-toast", ".tab-indicator", ".update-dot"]) {
          const el = document.createElement("div");
          el.className = cls.slice(1);
          document.body.appendChild(el);
        }
      },
      [...stopped, ...kept],
    );
    const read = async () => ({
      animations: await Promise.all([...stopped, ...kept].map((sel) => style(page, sel, "animation-name"))),
      cheer: await style(page, ".cheer-toast", "animation-name"),
      cheerLength: await style(page, ".cheer-toast", "animation-duration"),
      dot: await style(page, ".update-dot", "animation-name", "::after"),
      tab: await style(page, ".tab-indicator", "transition-duration"),
      knob: await style(page, ".switch", "transition-duration", "::after"),
      tick: await style(page, ".check path", "transition-duration"),
    });
    const moving = await read();
    expect(moving.animations.every((name) => name !== "none")).toBe(true);
    expect(moving).toMatchObject({ cheer: "cheer", dot: "ping", tab: "0.4s, 0.4s, 0.2s", knob: "0.35s" });

    await page.emulateMedia({ reducedMotion: "reduce" });
    const still = await read();
    expect(still.animations.slice(0, stopped.length)).toEqual(stopped.map(() => "none"));
    expect(still.animations.slice(stopped.length)).toEqual(moving.animations.slice(stopped.length));
    expect(still).toMatchObject({
      cheer: "cheer-fade",
      cheerLength: "2.6s",
      dot: "none",
      tab: "0s",
      knob: "0s",
      tick: "0s",
    });
  });

  test("confetti plays, cleans up after itself, and stays away under reduced motion", async ({ page }) => {
    await page.goto(fixture("appearance"));
    const burst = () =>
      page.evaluate(() => {
        const check = document.querySelector(".check");
        if (check) window.__appearance?.burstConfetti(check);
        return document.querySelectorAll(".confetti").length;
      });
    expect(await burst()).toBe(14);
    const colours = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".confetti")].map(
        (el) => getComputedStyle(el).backgroundColor,
      ),
    );
    // Every third piece takes the check's accent (the theme's here).
    expect([0, 3, 6, 9, 12].map((i) => colours[i])).toEqual(Array(5).fill("rgb(45, 212, 191)"));
    await expect.poll(() => page.locator(".confetti").count(), { timeout: 3000 }).toBe(0);

    expect(
      await page.evaluate(
        () => (window.__appearance?.rainConfetti(), document.querySelectorAll(".confetti").length),
      ),
    ).toBe(70);
    await page.evaluate(() => document.getAnimations().forEach((animation) => animation.cancel()));
    await expect.poll(() => page.locator(".confetti").count()).toBe(0);

    await page.emulateMedia({ reducedMotion: "reduce" });
    expect(await burst()).toBe(0);
    expect(
      await page.evaluate(
        () => (window.__appearance?.rainConfetti(), document.querySelectorAll(".confetti").length),
      ),
    ).toBe(0);
  });
});
