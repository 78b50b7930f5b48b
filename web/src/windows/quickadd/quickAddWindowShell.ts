// The quick-add window's native side and the main page's global shortcut that brings it up.

import { registerShortcut, unregisterShortcut } from "../../shell";
import { centredWindow, FLOATING_WINDOW } from "./centredWindow";
import { createQuickAddRegistration } from "./quickAddRegistration";

export const QUICK_ADD_LABEL = "quickadd";
export const QUICK_ADD_WINDOW_WIDTH = 480;

const quickAddWindow = centredWindow({
  ...FLOATING_WINDOW,
  label: QUICK_ADD_LABEL,
  title: "Quick add",
  // The height is fitted to the content once its page has drawn.
  width: QUICK_ADD_WINDOW_WIDTH,
  height: 160,
});

export const QUICK_ADD_WINDOW_OPTIONS = quickAddWindow.options;
export const ensureQuickAddWindow = quickAddWindow.ensure;
export const showQuickAddWindow = quickAddWindow.show;

const registration = createQuickAddRegistration(
  { register: registerShortcut, unregister: unregisterShortcut },
  () => void showQuickAddWindow(),
);

/** Chained: each call starts after the previous one ended. Answers whether `accelerator` now holds. */
export const registerQuickAddShortcut = (accelerator: string | null): Promise<boolean> =>
  registration.register(accelerator);

/** The accelerator the main page holds, or null. */
export const activeQuickAddShortcut = (): string | null => registration.active();

/** What the desktop bound for the accelerator this page holds, in its own words, or null. */
export const activeQuickAddBinding = (): string | null => registration.bound();

/** What the options menu shows for the shortcut: what the desktop bound, or that it has no way. */
export const quickAddShortcutShown = (): string =>
  registration.bound() ?? (registration.unavailable() ? QUICK_ADD_UNAVAILABLE : "");

// Short: it stands beside the entry's own label.
export const QUICK_ADD_UNAVAILABLE = "Unavailable";

export const forgetQuickAddWindowForTests = quickAddWindow.forget;
