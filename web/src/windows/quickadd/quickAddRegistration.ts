// The main page's hold on the global quick-add shortcut. Calls run one after another, so a release
// from the recorder and a registration from a save or a close never overlap.

import type { ShortcutState } from "../../shell";

/** What the shell answers where the desktop has no way to bind a global shortcut. */
export const NO_GLOBAL_SHORTCUTS = "this desktop offers no global shortcuts";

export interface ShortcutFacility {
  /** Answers what the desktop bound, in its own words. */
  register(accelerator: string, handler: (state: ShortcutState) => void): Promise<string | void>;
  unregister(accelerator: string): Promise<void>;
}

export interface QuickAddRegistration {
  /** Registers `accelerator` in place of the active one, or only drops the active one when null. */
  register(accelerator: string | null): Promise<boolean>;
  /** The accelerator this page holds, or null. */
  active(): string | null;
  /** What the desktop bound for it, in its own words, or null. */
  bound(): string | null;
  /** Whether the last registration failed because the desktop has no global shortcuts at all. */
  unavailable(): boolean;
}

export function createQuickAddRegistration(
  facility: ShortcutFacility,
  onPressed: () => void,
): QuickAddRegistration {
  let active: string | null = null;
  let bound: string | null = null;
  let unavailable = false;
  let chain: Promise<unknown> = Promise.resolve();

  const ignoreFailure = (work: Promise<void>) => work.catch(() => undefined);

  const once = async (accelerator: string | null): Promise<boolean> => {
    if (active !== null) {
      const held = active;
      active = null;
      bound = null;
      await ignoreFailure(facility.unregister(held));
    }
    if (accelerator === null) return true;
    // A previous load of this page may have left the same accelerator registered.
    await ignoreFailure(facility.unregister(accelerator));
    try {
      const trigger = await facility.register(accelerator, (state) => {
        if (state === "Pressed") onPressed();
      });
      bound = trigger || accelerator;
    } catch (error) {
      unavailable = String(error).includes(NO_GLOBAL_SHORTCUTS);
      console.warn(`Could not register the quick-add shortcut ${accelerator}:`, error);
      return false;
    }
    unavailable = false;
    active = accelerator;
    return true;
  };

  return {
    register(accelerator) {
      const run = chain.then(() => once(accelerator));
      chain = run.catch(() => undefined);
      return run;
    },
    active: () => active,
    bound: () => bound,
    unavailable: () => unavailable,
  };
}
