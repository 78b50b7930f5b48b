// The wire between the page and whatever answers its shell calls: the native host, or the in-page fake.

/** Every operation the page may ask of the shell, by the name the host's permission list knows it by. */
export type ShellOp =
  // host commands: { name, args }
  | "command"
  // events
  | "event:emit"
  | "event:emit_to"
  // windows; every window operation names its target with `label`
  | "window:create"
  | "window:get_all"
  | "window:is_visible"
  | "window:is_focused"
  | "window:show"
  | "window:hide"
  | "window:set_focus"
  | "window:center"
  | "window:set_position"
  | "window:set_size"
  | "window:inner_position"
  | "window:outer_position"
  | "window:inner_size"
  | "window:outer_size"
  | "window:scale_factor"
  | "window:set_always_on_top"
  | "window:start_dragging"
  | "window:current_monitor"
  | "window:primary_monitor"
  | "window:available_monitors"
  // menus, clipboard, dialogs, files, shortcut, start with the system, process
  | "menu:popup"
  | "clipboard:read_text"
  | "clipboard:write_text"
  | "dialog:save"
  | "fs:write_text_file"
  | "global_shortcut:register"
  | "global_shortcut:unregister"
  | "autostart:enable"
  | "autostart:disable"
  | "autostart:is_enabled"
  | "process:exit";

/**
 * An event as it reaches a page. `source` is the label of the window that emitted it, or "" for the host.
 * Names starting with "shell://" are the shell's own (window events, shortcut presses) and never reach
 * `listen` handlers of the page.
 */
export interface ShellEvent {
  readonly name: string;
  readonly payload: unknown;
  readonly source: string;
}

export interface Transport {
  /** The label of the window this page runs in; known before the page's script runs. */
  readonly label: string;
  /** One call; answers are delivered in call order. Rejects with the error text (a string). */
  call(op: ShellOp, args: Record<string, unknown>): Promise<unknown>;
  /** Installs the one sink of incoming events. */
  setEventSink(sink: (event: ShellEvent) => void): void;
}

let active: Transport | undefined;

export function setTransport(transport: Transport): void {
  active = transport;
}

export function transport(): Transport {
  if (!active) throw new Error("shell transport not installed");
  return active;
}

export function hasTransport(): boolean {
  return active !== undefined;
}
