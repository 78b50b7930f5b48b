/**
 * An in-page shell for browser tests and for running the page without the host.
 *
 * It records every call, keeps a small model of windows and monitors, and lets a test (through
 * `window.__tasklarkFake`) answer or fail calls, raise events and choose popup-menu entries. Events
 * emitted by one page reach every page of the same origin through a BroadcastChannel, so two pages
 * (say main and quick add) can talk as two windows do.
 *
 * Configuration, read once at start: `window.__TASKLARK_FAKE_CONFIG__` (set by a test's init script)
 * or the page address's `?label=` parameter.
 */
import type { Account } from "../views/common/syncState";
import type { Monitor, Position, Size, WindowOptions, WireMenuItem } from "./index";
import { FAKE_COMMAND_ANSWERS } from "./fakeCommands";
import type { ShellEvent, ShellOp, Transport } from "./transport";

export interface FakeConfig {
  label?: string;
  monitors?: Monitor[];
  /** Index into `monitors` of the primary one; -1 for none. */
  primary?: number;
  auth?: Partial<FakeAuth>;
}

/**
 * The host's sign-in as the fake plays it: `auth_account` answers `account`; `auth_token` hands out
 * `token`, or fails with "signin_required" when nobody is signed in or `token` is null; `auth_sign_in`
 * fails with `signInError` or signs `signInAccount` in; `auth_sign_out` fails with `signOutError` or
 * forgets the account.
 */
export interface FakeAuth {
  account: Account | null;
  token: string | null;
  signInAccount: Account;
  signInError: string | null;
  signOutError: string | null;
}

const FAKE_ACCOUNT: Account = { id: "fake-user", name: "Fake User", username: "fake.user@example.com" };

export interface FakeWindow {
  label: string;
  visible: boolean;
  focused: boolean;
  alwaysOnTop: boolean;
  /** Physical pixels. */
  position: Position;
  /** Physical pixels. */
  size: Size;
  options: Partial<WindowOptions>;
}

export interface RecordedCall {
  readonly op: ShellOp;
  readonly args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

/** A popup choice: an entry's text path (["Priority", "High  !!!"]) or null to dismiss. */
export type MenuChoice = readonly string[] | null;

export interface FakeShell {
  readonly calls: RecordedCall[];
  readonly windows: Map<string, FakeWindow>;
  monitors: Monitor[];
  primary: number;
  /** The menus shown so far, newest last. */
  readonly menus: WireMenuItem[][];
  /** Answers a shell operation (not a host command) with a function of its arguments. */
  answer(op: ShellOp, answer: Answer): void;
  fail(op: ShellOp, text: string): void;
  answerCommand(name: string, answer: Answer | unknown): void;
  failCommand(name: string, text: string): void;
  /** Delivers an event to this page as the host would (source ""). */
  raise(name: string, payload?: unknown): void;
  /** Moves a window as a user would and raises its moved event (physical pixels). */
  moveWindow(label: string, x: number, y: number): void;
  resizeWindow(label: string, width: number, height: number): void;
  focusWindow(label: string, focused: boolean): void;
  pressShortcut(shortcut: string, state?: "Pressed" | "Released"): void;
  chooseMenu(choice: MenuChoice): void;
  commandCalls(name: string): Record<string, unknown>[];
  clipboard: string;
  readonly files: Map<string, string>;
  saveDialogAnswer: string | null;
  autostart: boolean;
  readonly shortcuts: Set<string>;
  exitCode: number | null;
  auth: FakeAuth;
}

declare global {
  interface Window {
    __TASKLARK_FAKE_CONFIG__?: FakeConfig;
    __tasklarkFake?: FakeShell;
  }
}

const DEFAULT_MONITOR: Monitor = {
  name: "fake-1",
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
};

function findMenuId(items: readonly WireMenuItem[], path: readonly string[]): string | null {
  const [head, ...rest] = path;
  for (const item of items) {
    if (item.kind === "separator" || item.text !== head || !item.enabled) continue;
    if (item.kind === "submenu") return rest.length ? findMenuId(item.items, rest) : null;
    if (rest.length === 0) return item.id;
  }
  return null;
}

export function createFakeShell(config: FakeConfig = readConfig()): {
  transport: Transport;
  fake: FakeShell;
} {
  const label = config.label ?? "main";
  let sink: (event: ShellEvent) => void = () => {};
  const answers = new Map<string, Answer>();
  const menuChoices: MenuChoice[] = [];
  const channel = typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel("tasklark-fake");
  channel?.addEventListener("message", (message: MessageEvent<ShellEvent & { target?: string }>) => {
    const { target, ...event } = message.data;
    if (target === undefined || target === label) sink(event);
  });

  const fake: FakeShell = {
    calls: [],
    windows: new Map(),
    monitors: config.monitors ?? [DEFAULT_MONITOR],
    primary: config.primary ?? 0,
    menus: [],
    answer: (op, answer) => answers.set(op, answer),
    fail: (op, text) =>
      answers.set(op, () => {
        throw text;
      }),
    answerCommand: (name, answer) =>
      answers.set(`command:${name}`, typeof answer === "function" ? (answer as Answer) : () => answer),
    failCommand: (name, text) =>
      answers.set(`command:${name}`, () => {
        throw text;
      }),
    raise: (name, payload = null) => sink({ name, payload, source: "" }),
    moveWindow(target, x, y) {
      const win = fake.windows.get(target);
      if (win) win.position = { x, y };
      fake.raise("shell://window-moved", { label: target, x, y });
    },
    resizeWindow(target, width, height) {
      const win = fake.windows.get(target);
      if (win) win.size = { width, height };
      fake.raise("shell://window-resized", { label: target, width, height });
    },
    focusWindow(target, focused) {
      const win = fake.windows.get(target);
      if (win) win.focused = focused;
      fake.raise("shell://window-focus", { label: target, focused });
    },
    pressShortcut(shortcut, state = "Pressed") {
      if (fake.shortcuts.has(shortcut)) fake.raise("shell://shortcut", { shortcut, state });
    },
    chooseMenu: (choice) => menuChoices.push(choice),
    commandCalls: (name) =>
      fake.calls
        .filter((c) => c.op === "command" && c.args.name === name)
        .map((c) => (c.args.args ?? {}) as Record<string, unknown>),
    clipboard: "",
    files: new Map(),
    saveDialogAnswer: null,
    autostart: false,
    shortcuts: new Set(),
    exitCode: null,
    auth: {
      account: null,
      token: null,
      signInAccount: FAKE_ACCOUNT,
      signInError: null,
      signOutError: null,
      ...config.auth,
    },
  };

  const scale = () => fake.monitors[fake.primary]?.scaleFactor ?? 1;
  const addWindow = (options: Partial<WindowOptions> & { label: string }) => {
    const s = scale();
    const win: FakeWindow = {
      label: options.label,
      visible: options.visible ?? true,
      focused: false,
      alwaysOnTop: options.alwaysOnTop ?? false,
      position: { x: 0, y: 0 },
      size: {
        width: Math.round((options.width ?? 800) * s),
        height: Math.round((options.height ?? 600) * s),
      },
      options,
    };
    fake.windows.set(options.label, win);
    return win;
  };
  addWindow({ label, visible: label !== "main", width: 400, height: 500, alwaysOnTop: true });

  const target = (args: Record<string, unknown>): FakeWindow => {
    const win = fake.windows.get(String(args.label));
    if (!win) throw "window not found";
    return win;
  };
  const toPhysical = (args: Record<string, unknown>, a: string, b: string) => {
    const factor = args.unit === "logical" ? scale() : 1;
    return [Number(args[a]) * factor, Number(args[b]) * factor] as const;
  };

  const hostCommands = new Map<string, Answer>([
    ["auth_account", () => fake.auth.account],
    [
      "auth_token",
      () => {
        if (fake.auth.account === null || fake.auth.token === null) throw "signin_required";
        return fake.auth.token;
      },
    ],
    [
      "auth_sign_in",
      () => {
        if (fake.auth.signInError !== null) throw fake.auth.signInError;
        return (fake.auth.account = fake.auth.signInAccount);
      },
    ],
    [
      "auth_sign_out",
      () => {
        if (fake.auth.signOutError !== null) throw fake.auth.signOutError;
        fake.auth.account = null;
      },
    ],
  ]);

  const builtIn: Partial<Record<ShellOp, Answer>> = {
    command: (args) => {
      const name = String(args.name);
      const host = hostCommands.get(name);
      return host
        ? host((args.args ?? {}) as Record<string, unknown>)
        : (FAKE_COMMAND_ANSWERS.get(name) ?? null);
    },
    "event:emit": (args) => {
      const event = { name: String(args.event), payload: args.payload ?? null, source: label };
      sink(event);
      channel?.postMessage(event);
    },
    "event:emit_to": (args) => {
      const event = { name: String(args.event), payload: args.payload ?? null, source: label };
      if (args.target === label) sink(event);
      else channel?.postMessage({ ...event, target: String(args.target) });
    },
    "window:create": (args) => {
      const options = args.options as WindowOptions;
      if (fake.windows.has(options.label))
        throw `a window with the label \`${options.label}\` already exists`;
      addWindow(options);
    },
    "window:get_all": () => [...fake.windows.keys()],
    "window:is_visible": (args) => target(args).visible,
    "window:is_focused": (args) => target(args).focused,
    "window:show": (args) => void (target(args).visible = true),
    "window:hide": (args) => void (target(args).visible = false),
    "window:set_focus": (args) => {
      for (const win of fake.windows.values()) win.focused = false;
      target(args).focused = true;
    },
    "window:center": (args) => {
      const win = target(args);
      const monitor = fake.monitors[fake.primary] ?? DEFAULT_MONITOR;
      win.position = {
        x: monitor.position.x + Math.round((monitor.size.width - win.size.width) / 2),
        y: monitor.position.y + Math.round((monitor.size.height - win.size.height) / 2),
      };
    },
    "window:set_position": (args) => {
      const [x, y] = toPhysical(args, "x", "y");
      target(args).position = { x: Math.round(x), y: Math.round(y) };
    },
    "window:set_size": (args) => {
      const [width, height] = toPhysical(args, "width", "height");
      target(args).size = { width: Math.round(width), height: Math.round(height) };
    },
    "window:inner_position": (args) => target(args).position,
    "window:outer_position": (args) => target(args).position,
    "window:inner_size": (args) => target(args).size,
    "window:outer_size": (args) => target(args).size,
    "window:scale_factor": (args) => (target(args), scale()),
    "window:set_always_on_top": (args) => void (target(args).alwaysOnTop = Boolean(args.value)),
    "window:start_dragging": (args) => void target(args),
    "window:current_monitor": (args) => (target(args), fake.monitors[fake.primary] ?? null),
    "window:primary_monitor": () => fake.monitors[fake.primary] ?? null,
    "window:available_monitors": () => fake.monitors,
    "menu:popup": (args) => {
      const items = args.items as WireMenuItem[];
      fake.menus.push(items);
      const choice = menuChoices.shift();
      return choice ? findMenuId(items, choice) : null;
    },
    "clipboard:read_text": () => fake.clipboard,
    "clipboard:write_text": (args) => void (fake.clipboard = String(args.text)),
    "dialog:save": () => fake.saveDialogAnswer,
    "fs:write_text_file": (args) => void fake.files.set(String(args.path), String(args.contents)),
    "global_shortcut:register": (args) => {
      const shortcut = String(args.shortcut);
      if (fake.shortcuts.has(shortcut)) throw `${shortcut} is already registered`;
      fake.shortcuts.add(shortcut);
      return { trigger: shortcut };
    },
    "global_shortcut:unregister": (args) => void fake.shortcuts.delete(String(args.shortcut)),
    "autostart:enable": () => void (fake.autostart = true),
    "autostart:disable": () => void (fake.autostart = false),
    "autostart:is_enabled": () => fake.autostart,
    "process:exit": (args) => void (fake.exitCode = Number(args.code ?? 0)),
  };

  if (typeof window !== "undefined") window.__tasklarkFake = fake;

  const transport: Transport = {
    label,
    async call(op, args) {
      fake.calls.push({ op, args });
      const key = op === "command" ? `command:${String(args.name)}` : op;
      const answer = answers.get(key) ?? builtIn[op];
      if (!answer) throw `the fake shell does not know ${op}`;
      const given =
        op === "command" && answers.has(key) ? ((args.args ?? {}) as Record<string, unknown>) : args;
      try {
        return (await answer(given)) ?? null;
      } catch (error) {
        throw typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
      }
    },
    setEventSink(next) {
      sink = next;
    },
  };
  return { transport, fake };
}

function readConfig(): FakeConfig {
  if (typeof window === "undefined") return {};
  const given = window.__TASKLARK_FAKE_CONFIG__ ?? {};
  const fromUrl = new URLSearchParams(window.location.search).get("label");
  return fromUrl && !given.label ? { ...given, label: fromUrl } : given;
}
