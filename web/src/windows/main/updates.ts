// What the main window asks of the update pieces. Until they stand, the entries do nothing.

export interface MainWindowUpdates {
  /** Checks once; reports the update state to the host itself. */
  readonly runUpdateCheck: () => Promise<void>;
  readonly startUpdate: () => void;
  /** "What's new" since a version when one is given, else the whole changelog. */
  readonly openChangelog: (sinceVersion?: string) => void;
}

export const NO_UPDATES: MainWindowUpdates = {
  runUpdateCheck: () => Promise.resolve(),
  startUpdate: () => {},
  openChangelog: () => {},
};
