// The main page's hold on the global quick-add shortcut. Calls run one after another, so a release
// from the recorder and a registration from a save or a close never overlap.

import type { ShortcutState } from "../../shell";

export interface ShortcutFacility {
  register(accelerator: string, handler: (state: ShortcutState) => void): Promise<void>;
  unregister(accelerator: string): Promise<void>;
}

export interface QuickAddRegistration {
  /** Registers `accelerator` in place of the active one, or only drops the active one when null. */
  register(accelerator: string | null): Promise<boolean>;
  /** The accelerator this page holds, or null. */
  active(): string | null;
}

export function createQuickAddRegistration(
  facility: ShortcutFacility,
  onPressed: () => void,
): QuickAddRegistration {
  let active: string | null = null;
  let chain: Promise<unknown> = Promise.resolve();

  const ignoreFailure = (work: Promise<void>) => work.catch(() => undefined);

  const once = async (accelerator: string | null): Promise<boolean> => {
    if (active !== null) {
      const held = active;
      active = null;
      await ignoreFailure(facility.unregister(held));
    }
    if (accelerator === null) return true;
    // A previous load of this page may have left the same accelerator registered.
    await ignoreFailure(facility.unregister(accelerator));
    try {
      await facility.register(accelerator, (state) => {
        if (state === "Pressed") onPressed();
      });
    } catch (error) {
      console.warn(`Could not register the quick-add shortcut ${accelerator}:`, error);
      return false;
    }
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
  };
}
