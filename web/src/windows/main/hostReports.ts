// Host commands whose failures the main window ignores: the notification-area states, the taskbar
// flag and the menu texts. Each is awaited, so the reports reach the host in turn.

import { invoke } from "../../shell";

export async function report(name: string, args: Record<string, unknown>): Promise<void> {
  try {
    await invoke(name, args);
  } catch {
    // The host's menu shows a stale text at worst.
  }
}

/** A host command's text answer, or "" when it answers anything else or fails. */
async function askText(name: string): Promise<string> {
  try {
    const answer = await invoke<unknown>(name);
    return typeof answer === "string" ? answer : "";
  } catch {
    return "";
  }
}

/** Which window features this desktop does not allow, in the host's words, or "". */
export const askDesktopLimits = (): Promise<string> => askText("get_desktop_limits");

/** The version "What's new" runs since, or "" when it is not due (a failure counts as not due). */
export const askChangelogFlag = (): Promise<string> => askText("get_show_changelog_flag");
