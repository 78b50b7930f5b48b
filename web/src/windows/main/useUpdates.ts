import { useCallback, useMemo, useState } from "preact/hooks";
import { checkForUpdates, performUpdate } from "../../updates";
import type { ModalConfig } from "../../views/dialogs";
import { report } from "./hostReports";
import type { MainWindowUpdates } from "./updates";

/** The changelog dialog while it is shown; the since-version is null for the whole changelog. */
export interface OpenChangelog {
  readonly sinceVersion: string | null;
}

export interface Updates {
  readonly updateAvailable: boolean;
  readonly changelog: OpenChangelog | null;
  readonly closeChangelog: () => void;
  readonly actions: MainWindowUpdates;
}

/** The notice of an update that failed: the program keeps running as it was. */
export function updateFailedNotice(why: string): ModalConfig {
  return { title: "Update failed", subtitle: why, iconType: "info", isNotification: true };
}

/**
 * The main window's update state, the update check and the changelog dialog's open state. A failed
 * update is told through `showDialog`.
 */
export function useUpdates(showDialog: (config: ModalConfig) => void): Updates {
  const [updateAvailable, setUpdateAvailable] = useState(false);
  const [changelog, setChangelog] = useState<OpenChangelog | null>(null);
  const actions = useMemo<MainWindowUpdates>(
    () => ({
      // Checks may overlap (timer, menus, tray): the answer that arrives last wins.
      runUpdateCheck: async () => {
        const available = await checkForUpdates();
        if (available === null) return;
        setUpdateAvailable(available);
        await report("set_tray_update_state", { hasUpdate: available });
      },
      startUpdate: () =>
        void performUpdate().then((why) => {
          if (why !== null) showDialog(updateFailedNotice(why));
        }),
      openChangelog: () => setChangelog((open) => open ?? { sinceVersion: null }),
      openWhatsNew: (sinceVersion) => setChangelog({ sinceVersion }),
    }),
    [showDialog],
  );
  const closeChangelog = useCallback(() => setChangelog(null), []);
  return { updateAvailable, changelog, closeChangelog, actions };
}
