// The host's eight notification-area events and the main window's reaction to each.

import { listen } from "../../shell";

export const TRAY_EVENTS = [
  "tray-toggle-pin",
  "tray-toggle-collapse",
  "tray-check-updates",
  "tray-perform-update",
  "tray-show-changelog",
  "tray-toggle-autostart",
  "tray-blink",
  "tray-reset-position",
] as const;

export type TrayEvent = (typeof TRAY_EVENTS)[number];

/** Listens to every tray event until the returned function is called. */
export function listenToTray(react: Readonly<Record<TrayEvent, () => void>>): () => void {
  const stops = TRAY_EVENTS.map((name) => listen(name, () => react[name]()));
  return () => stops.forEach((stop) => stop());
}
