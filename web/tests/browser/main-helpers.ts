// Starting the built main page on the in-page shell fake, with seeded storage and monitors.
import { expect, type Page } from "@playwright/test";
import type { FakeConfig } from "../../src/shell/fake";

export const todo = (id: number, text: string, extra: Record<string, unknown> = {}) => ({
  id,
  text,
  done: false,
  subtodos: [],
  ...extra,
});

export const monitor = (x: number, y: number, width: number, height: number, scaleFactor = 1) => ({
  name: `m${x},${y}`,
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

export interface StartOptions {
  /** Local-storage entries; objects are stored as JSON. */
  readonly storage?: Record<string, unknown>;
  readonly config?: FakeConfig;
  /** Host command answers set before the page starts: name → value. */
  readonly commands?: Record<string, unknown>;
  /** Host commands that never answer. */
  readonly hanging?: readonly string[];
  readonly reducedMotion?: boolean;
  readonly label?: string;
  /** The page to open instead of the built main page. */
  readonly url?: string;
}

export async function startMain(page: Page, options: StartOptions = {}): Promise<void> {
  const entries = Object.entries(options.storage ?? {}).map(([key, value]) => [
    key,
    typeof value === "string" ? value : JSON.stringify(value),
  ]);
  await page.addInitScript(
    ({ entries, config, commands, hanging }) => {
      localStorage.clear();
      for (const [key, value] of entries) localStorage.setItem(key as string, value as string);
      window.__TASKLARK_FAKE_CONFIG__ = config;
      // The fake exists once the script has run; answers are installed the moment it appears.
      let fake: unknown;
      Object.defineProperty(window, "__tasklarkFake", {
        configurable: true,
        get: () => fake,
        set(value: NonNullable<Window["__tasklarkFake"]>) {
          fake = value;
          for (const [name, answer] of Object.entries(commands)) value.answerCommand(name, answer);
          for (const name of hanging) value.answerCommand(name, () => new Promise(() => {}));
        },
      });
    },
    {
      entries,
      config: options.config ?? {},
      commands: options.commands ?? {},
      hanging: options.hanging ?? [],
    },
  );
  if (options.reducedMotion) await page.emulateMedia({ reducedMotion: "reduce" });
  await page.goto(options.url ?? `/index.html?label=${options.label ?? "main"}`);
  // The stand-in shell comes in a chunk of its own: a test that changes its answers at once would
  // otherwise, on a busy machine, change nothing.
  await page.waitForFunction(() => window.__tasklarkFake !== undefined);
}

/** The main window's shell calls and the host commands as short lines: "op {args}" or "command {args}". */
export function shellLog(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window.__tasklarkFake?.calls ?? []).flatMap((call) => {
      if (call.op === "command") return [`${String(call.args.name)} ${JSON.stringify(call.args.args ?? {})}`];
      const { label, ...rest } = call.args;
      if (label !== undefined && label !== "main") return [];
      if (call.op === "window:create" || call.op === "window:get_all") return [];
      // The quick-add shortcut is registered at mount, independently of the start sequence.
      if (call.op.startsWith("global_shortcut:")) return [];
      return [Object.keys(rest).length ? `${call.op} ${JSON.stringify(rest)}` : call.op];
    }),
  );
}

/**
 * Outside the program the built page starts once the stand-in shell's chunk is in, which may be after
 * the load event that `goto` and `reload` wait for; the root names its view right after the stored
 * look is applied.
 */
export async function started(page: Page): Promise<void> {
  await expect(page.locator("#root[data-view]")).toHaveCount(1);
}

/** `timeout`: for a page that starts with thousands of to-dos (benchmarks). */
export async function waitShown(page: Page, timeout?: number): Promise<void> {
  await expect
    .poll(() => page.evaluate(() => window.__tasklarkFake?.windows.get("main")?.visible ?? false), {
      ...(timeout === undefined ? {} : { timeout }),
    })
    .toBe(true);
}

export const stored = (page: Page, key: string) =>
  page.evaluate((key) => {
    const text = localStorage.getItem(key);
    return text === null ? null : (JSON.parse(text) as unknown);
  }, key);

/**
 * Scrolls the list down until every block is drawn: a long list draws the blocks past its first
 * screenful as its view comes near them.
 */
export async function scrollToEnd(page: Page, timeout = 20_000): Promise<void> {
  await expect
    .poll(
      () =>
        page.evaluate(() => {
          const list = document.querySelector("#todo-list");
          if (list) list.scrollTop = list.scrollHeight;
          return document.querySelector(".todo-rows-pending") === null;
        }),
      { timeout, intervals: [50] },
    )
    .toBe(true);
}
