// A secondary window the main page creates hidden once and brings up centred on its monitor.

import { createWindow, getWindow, type ShellWindow, type WindowOptions } from "../../shell";

export interface CentredWindow {
  readonly options: WindowOptions;
  /** Creates the window unless one with its label exists; later calls share the first call's result. */
  ensure(): Promise<ShellWindow | null>;
  /** Ensures the window, then centres, shows and focuses it, in that order. */
  show(): Promise<void>;
  /** Test seam: a new page starts with nothing promised. */
  forget(): void;
}

export function centredWindow(options: WindowOptions): CentredWindow {
  let pending: Promise<ShellWindow | null> | null = null;
  const ensure = () => {
    // A failed creation is forgotten, so the next call tries again.
    pending ??= (async () => (await getWindow(options.label)) ?? (await createWindow(options)))().catch(
      () => {
        pending = null;
        return null;
      },
    );
    return pending;
  };
  return {
    options,
    ensure,
    async show() {
      await ensure();
      const found = await getWindow(options.label);
      if (!found) return;
      await found.center();
      await found.show();
      await found.setFocus();
    },
    forget() {
      pending = null;
    },
  };
}

/** The flags both secondary windows share. */
export const FLOATING_WINDOW = {
  url: "index.html",
  visible: false,
  decorations: false,
  transparent: true,
  shadow: false,
  alwaysOnTop: true,
  resizable: false,
  skipTaskbar: true,
  center: true,
} as const;
