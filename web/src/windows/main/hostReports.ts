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

/** The version "What's new" runs since, or "" when it is not due (a failure counts as not due). */
export async function askChangelogFlag(): Promise<string> {
  try {
    const answer = await invoke<unknown>("get_show_changelog_flag");
    return typeof answer === "string" ? answer : "";
  } catch {
    return "";
  }
}
