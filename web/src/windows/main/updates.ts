// What the main window's start, title bar and tray reactions ask of the update pieces.

export interface MainWindowUpdates {
  /** Checks once; reports the update state to the host itself. */
  readonly runUpdateCheck: () => Promise<void>;
  readonly startUpdate: () => void;
  /** The whole changelog; a "What's new" already open stays one. */
  readonly openChangelog: () => void;
  /** "What's new" since the version that ran before the update. */
  readonly openWhatsNew: (sinceVersion: string) => void;
}
