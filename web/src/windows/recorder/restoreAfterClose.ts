/**
 * Puts the accelerator in force back once the recorder has closed, unless a save succeeded. A save still
 * running at the close is waited for: restoring at once would register the old accelerator after the
 * new one, leaving the old one working while the new one is stored and shown.
 */
export async function restoreAfterClose(
  runningSave: Promise<boolean> | null,
  current: string,
  register: (accelerator: string) => Promise<boolean>,
): Promise<void> {
  const saved = runningSave ? await runningSave.catch(() => false) : false;
  if (!saved) await register(current);
}
