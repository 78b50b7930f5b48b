// The page's two update requests to the host. The host's update facility does the checking,
// downloading, verifying and installing.

import { invoke } from "../shell";

/** Whether the endpoint offers a newer version; null when the check failed or answered no flag. */
export async function checkForUpdates(): Promise<boolean | null> {
  try {
    const answer = await invoke<unknown>("check_for_updates");
    return typeof answer === "boolean" ? answer : null;
  } catch {
    // The next timer tick checks again; until then the pill and the tray keep what they showed.
    return null;
  }
}

/**
 * Installs the offered version; the program ends when it does. No progress is shown. Answers why
 * it failed, or null.
 */
export async function performUpdate(): Promise<string | null> {
  try {
    await invoke("perform_update");
    return null;
  } catch (error) {
    console.error("Update failed:", error);
    return error instanceof Error ? error.message : String(error);
  }
}
