/**
 * The page's one door to the desktop shell and the host.
 *
 * Contract
 * - Every call is `transport().call(op, args)`: one operation name (see `ShellOp`) and one JSON object of
 *   arguments. It resolves with the answer (JSON) or rejects with the error text, always a string. Calls
 *   reach the host in the order they are made.
 * - Host commands go through `invoke(name, args)`: a snake_case name and one object of camelCase
 *   arguments; the host's error texts ("signin_required" among them) come back as the rejection.
 * - Events: `listen(name, handler)` hears events emitted to every window or to this one, by the host or
 *   by any window of the program; `emit` sends to every window, `emitTo` to one label. Payloads are JSON.
 * - Windows are known by label. Positions and sizes carry their unit: logical pixels (divided by the
 *   monitor's scale factor) or physical pixels. Reads answer physical pixels, as the host reports them.
 *   Moved and resized events carry physical pixels; focus events a flag.
 * - Popup menus are built from items, check items, separators and submenus, shown at the pointer; the
 *   chosen entry's action runs after the menu closes. The promise answers whether something was chosen.
 * - The shell refuses what the permission list does not allow (setting a window's title, for one): the
 *   call rejects with the refusal text and nothing else happens.
 *
 * Transports
 * - native: the host puts `window.__TASKLARK_NATIVE__` = { label, dispatch, queue } into every page
 *   before its script runs. Calls go to `window.webkit.messageHandlers.tasklark.postMessage(json)` with
 *   json = {"op", "args"}; the host replies with JSON text {"ok": value} or {"err": "text"}. Events arrive
 *   as `window.__TASKLARK_NATIVE__.dispatch({name, payload, source})`; shell-internal events are named
 *   "shell://window-moved" {label, x, y}, "shell://window-resized" {label, width, height},
 *   "shell://window-focus" {label, focused} and "shell://shortcut" {shortcut, state}.
 * - fake: an in-page stand-in (./fake.ts) for browser tests and for running the page in a plain browser.
 */
import { nativeBoot, nativeTransport } from "./native";
import { hasTransport, setTransport, transport, type ShellEvent, type Transport } from "./transport";

export type { ShellEvent, ShellOp, Transport } from "./transport";

export interface Position {
  readonly x: number;
  readonly y: number;
}
export interface Size {
  readonly width: number;
  readonly height: number;
}
export type Unit = "logical" | "physical";

export interface Monitor {
  readonly name: string | null;
  /** Physical pixels. */
  readonly position: Position;
  /** Physical pixels. */
  readonly size: Size;
  readonly scaleFactor: number;
}

export interface WindowOptions {
  readonly label: string;
  readonly url: string;
  readonly title?: string;
  readonly width?: number;
  readonly height?: number;
  readonly minWidth?: number;
  readonly minHeight?: number;
  readonly visible?: boolean;
  readonly decorations?: boolean;
  readonly transparent?: boolean;
  readonly shadow?: boolean;
  readonly alwaysOnTop?: boolean;
  readonly resizable?: boolean;
  readonly skipTaskbar?: boolean;
  readonly parent?: string;
  readonly center?: boolean;
}

export type MenuItem =
  | { readonly kind: "item"; readonly text: string; readonly action: () => void; readonly enabled?: boolean }
  | {
      readonly kind: "check";
      readonly text: string;
      readonly checked: boolean;
      readonly action: () => void;
      readonly enabled?: boolean;
    }
  | { readonly kind: "separator" }
  | {
      readonly kind: "submenu";
      readonly text: string;
      readonly items: readonly MenuItem[];
      readonly enabled?: boolean;
    };

/** A menu entry as it crosses the wire: actions become ids. */
export type WireMenuItem =
  | { kind: "item"; id: string; text: string; enabled: boolean }
  | { kind: "check"; id: string; text: string; enabled: boolean; checked: boolean }
  | { kind: "separator" }
  | { kind: "submenu"; text: string; enabled: boolean; items: WireMenuItem[] };

export type ShortcutState = "Pressed" | "Released";

export interface SaveDialogOptions {
  /** What the dialog is for: its title. */
  readonly title?: string;
  readonly defaultPath?: string;
  readonly filters?: readonly { readonly name: string; readonly extensions: readonly string[] }[];
}

type Handler = (event: ShellEvent) => void;
const handlers = new Map<string, Set<Handler>>();

function deliver(event: ShellEvent): void {
  const set = handlers.get(event.name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(event);
    } catch (error) {
      console.error(error);
    }
  }
}

function subscribe(name: string, handler: Handler): () => void {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  set.add(handler);
  return () => {
    set.delete(handler);
  };
}

/** Uses the given transport from now on (tests; the start-up choice below). */
export function attachTransport(next: Transport): void {
  setTransport(next);
  next.setEventSink(deliver);
}

/**
 * Picks the transport once, at start: the native host's. Outside the program the stand-in shell
 * (./standIn, a chunk the program never loads) is attached before anything calls the shell.
 */
export function installShell(): void {
  if (hasTransport()) return;
  const boot = nativeBoot();
  if (!boot) throw new Error("no desktop shell: the page runs inside tasklark, or with the stand-in shell");
  attachTransport(nativeTransport(boot));
}

function call<T>(
  op: Parameters<ReturnType<typeof transport>["call"]>[0],
  args: Record<string, unknown> = {},
) {
  installShell();
  return transport().call(op, args) as Promise<T>;
}

export function windowLabel(): string {
  installShell();
  return transport().label;
}

// Host commands

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return call<T>("command", { name, args });
}

// Events

/** Application events only; the shell's own "shell://" events are reached through windows and shortcuts. */
export function listen<T = unknown>(name: string, handler: (payload: T, source: string) => void): () => void {
  installShell();
  if (name.startsWith("shell://")) throw new Error(`reserved event name: ${name}`);
  return subscribe(name, (event) => handler(event.payload as T, event.source));
}

export function emit(name: string, payload: unknown = null): Promise<void> {
  return call<void>("event:emit", { event: name, payload });
}

export function emitTo(target: string, name: string, payload: unknown = null): Promise<void> {
  return call<void>("event:emit_to", { target, event: name, payload });
}

// Windows and monitors

export class ShellWindow {
  constructor(readonly label: string) {}

  private op<T>(op: Parameters<typeof call>[0], args: Record<string, unknown> = {}) {
    return call<T>(op, { label: this.label, ...args });
  }

  show = () => this.op<void>("window:show");
  hide = () => this.op<void>("window:hide");
  setFocus = () => this.op<void>("window:set_focus");
  center = () => this.op<void>("window:center");
  isVisible = () => this.op<boolean>("window:is_visible");
  isFocused = () => this.op<boolean>("window:is_focused");
  setPosition = (unit: Unit, position: Position) =>
    this.op<void>("window:set_position", { unit, x: position.x, y: position.y });
  setSize = (unit: Unit, size: Size) =>
    this.op<void>("window:set_size", { unit, width: size.width, height: size.height });
  innerPosition = () => this.op<Position>("window:inner_position");
  outerPosition = () => this.op<Position>("window:outer_position");
  innerSize = () => this.op<Size>("window:inner_size");
  outerSize = () => this.op<Size>("window:outer_size");
  scaleFactor = () => this.op<number>("window:scale_factor");
  setAlwaysOnTop = (value: boolean) => this.op<void>("window:set_always_on_top", { value });
  startDragging = () => this.op<void>("window:start_dragging");
  currentMonitor = () => this.op<Monitor | null>("window:current_monitor");

  private onShellEvent<T>(name: string, handler: (payload: T) => void): () => void {
    installShell();
    return subscribe(name, (event) => {
      const payload = event.payload as { label?: unknown } | null;
      if (payload && payload.label === this.label) handler(payload as T);
    });
  }

  /** Physical pixels. */
  onMoved(handler: (position: Position) => void): () => void {
    return this.onShellEvent<Position>("shell://window-moved", (p) => handler({ x: p.x, y: p.y }));
  }
  /** Physical pixels. */
  onResized(handler: (size: Size) => void): () => void {
    return this.onShellEvent<Size>("shell://window-resized", (s) =>
      handler({ width: s.width, height: s.height }),
    );
  }
  onFocusChanged(handler: (focused: boolean) => void): () => void {
    return this.onShellEvent<{ focused: boolean }>("shell://window-focus", (f) => handler(f.focused));
  }
}

export function currentWindow(): ShellWindow {
  return new ShellWindow(windowLabel());
}

export async function allWindows(): Promise<ShellWindow[]> {
  const labels = await call<string[]>("window:get_all");
  return labels.map((label) => new ShellWindow(label));
}

export async function getWindow(label: string): Promise<ShellWindow | null> {
  const labels = await call<string[]>("window:get_all");
  return labels.includes(label) ? new ShellWindow(label) : null;
}

export async function createWindow(options: WindowOptions): Promise<ShellWindow> {
  await call<void>("window:create", { options });
  return new ShellWindow(options.label);
}

export function primaryMonitor(): Promise<Monitor | null> {
  return call<Monitor | null>("window:primary_monitor");
}

export function availableMonitors(): Promise<Monitor[]> {
  return call<Monitor[]>("window:available_monitors");
}

// Popup menus

/** A rectangle of the page, in CSS pixels of its viewport: a menu opened by a key opens below it. */
export interface MenuAnchor {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/** The menu opens below `at` when given (what has the focus), else at the pointer. */
export async function popupMenu(items: readonly MenuItem[], at?: MenuAnchor): Promise<boolean> {
  const actions = new Map<string, () => void>();
  const toWire = (list: readonly MenuItem[], prefix: string): WireMenuItem[] =>
    list.map((item, index): WireMenuItem => {
      const id = `${prefix}${index}`;
      switch (item.kind) {
        case "separator":
          return { kind: "separator" };
        case "submenu":
          return {
            kind: "submenu",
            text: item.text,
            enabled: item.enabled ?? true,
            items: toWire(item.items, `${id}.`),
          };
        case "item":
          actions.set(id, item.action);
          return { kind: "item", id, text: item.text, enabled: item.enabled ?? true };
        case "check":
          actions.set(id, item.action);
          return { kind: "check", id, text: item.text, enabled: item.enabled ?? true, checked: item.checked };
      }
    });
  const chosen = await call<string | null>("menu:popup", {
    items: toWire(items, ""),
    ...(at ? { at: { x: at.x, y: at.y, width: at.width, height: at.height } } : {}),
  });
  const action = chosen === null ? undefined : actions.get(chosen);
  if (!action) return false;
  action();
  return true;
}

// Clipboard, dialogs, files

export const readClipboardText = () => call<string>("clipboard:read_text");
export const writeClipboardText = (text: string) => call<void>("clipboard:write_text", { text });
export const saveDialog = (options: SaveDialogOptions = {}) =>
  call<string | null>("dialog:save", { ...options });
export const writeTextFile = (path: string, contents: string) =>
  call<void>("fs:write_text_file", { path, contents });

// Global shortcut

const shortcutHandlers = new Map<string, (state: ShortcutState) => void>();
let shortcutSubscribed = false;

/** Answers what the desktop bound, in its own words: the accelerator itself, or the trigger its
 * GlobalShortcuts portal chose. */
export async function registerShortcut(
  shortcut: string,
  handler: (state: ShortcutState) => void,
): Promise<string> {
  if (!shortcutSubscribed) {
    installShell();
    shortcutSubscribed = true;
    subscribe("shell://shortcut", (event) => {
      const payload = event.payload as { shortcut?: unknown; state?: unknown } | null;
      if (typeof payload?.shortcut !== "string") return;
      const state = payload.state === "Released" ? "Released" : "Pressed";
      shortcutHandlers.get(payload.shortcut)?.(state);
    });
  }
  const bound = await call<{ trigger?: unknown } | null>("global_shortcut:register", { shortcut });
  shortcutHandlers.set(shortcut, handler);
  return typeof bound?.trigger === "string" && bound.trigger ? bound.trigger : shortcut;
}

export async function unregisterShortcut(shortcut: string): Promise<void> {
  shortcutHandlers.delete(shortcut);
  await call<void>("global_shortcut:unregister", { shortcut });
}

// Start with the system, process

export const enableAutostart = () => call<void>("autostart:enable");
export const disableAutostart = () => call<void>("autostart:disable");
export const isAutostartEnabled = () => call<boolean>("autostart:is_enabled");
export const exitProcess = (code = 0) => call<void>("process:exit", { code });
