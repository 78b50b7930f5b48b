export { isNewerMinor, minorVersion } from "./minorVersion";
export { loadReleaseNotes, parseReleaseNotes, shownEntries } from "./releaseNotes";
export type { ReleaseEntry } from "./releaseNotes";
export { checkForUpdates, performUpdate } from "./updateCommands";
