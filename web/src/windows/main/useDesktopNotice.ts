import { useEffect, useState } from "preact/hooks";
import { askDesktopLimits } from "./hostReports";
import type { ShownSaveNotice } from "./useSaveNotice";

export const DESKTOP_LIMITS_TITLE = "Some window features do not work on this desktop";

/**
 * What the host says this desktop does not allow (Wayland without an X display), asked once when the
 * main window opens and shown until the user closes it. Without an answer nothing is shown.
 */
export function useDesktopNotice(): ShownSaveNotice | null {
  const [limits, setLimits] = useState("");
  useEffect(() => {
    let live = true;
    void askDesktopLimits().then((words) => live && setLimits(words));
    return () => {
      live = false;
    };
  }, []);
  if (!limits) return null;
  return { title: DESKTOP_LIMITS_TITLE, subtitle: limits, onClose: () => setLimits("") };
}
