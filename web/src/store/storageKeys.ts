// Every local-storage key of the page. One origin serves all windows, so the names are global.

// Owned by the to-do store.
export const WORKSPACES_KEY = "workspaces";
export const CURRENT_WORKSPACE_INDEX_KEY = "currentWorkspaceIndex";
export const COLLAPSED_TODOS_KEY = "collapsedTodos";
export const EXPANDED_COMPLETED_KEY = "expandedCompleted";
export const TAB_ROW_COLLAPSED_KEY = "isTabRowCollapsed";
/** The stored `workspaces` text, kept when it could not be read as it stood, before it is overwritten. */
export const WORKSPACES_BACKUP_KEY = "workspacesBackup";

// Options menu switches.
export const MULTILINE_TODOS_KEY = "multilineTodos";
export const MOVE_COMPLETED_TO_BOTTOM_KEY = "moveCompletedToBottom";
export const CELEBRATIONS_KEY = "celebrations";
export const REMOVE_EMPTY_TODOS_KEY = "removeEmptyTodos";

// Main window.
export const WINDOW_PINNED_KEY = "pinned";
export const WINDOW_COLLAPSED_KEY = "collapsed";
export const WINDOW_STATE_KEY = "windowState";

// Appearance; written by the themes window only.
export const THEME_KEY = "theme";
export const THEME_PREVIEW_KEY = "themePreview";
export const DENSITY_KEY = "density";

export const QUICK_ADD_SHORTCUT_KEY = "quickAddShortcut";

// Sync engine.
export const SHARED_SYNC_KEY = "sharedSync";
export const SHARED_DIRECTORY_KEY = "sharedDirectory";
/** The user id whose operations `sharedSync` holds; they are never sent under another account. */
export const SHARED_SYNC_ACCOUNT_KEY = "sharedSyncAccount";
/** The records of other accounts (user id → records as in `sharedSync`), kept for their next sign-in. */
export const SHARED_SYNC_PARKED_KEY = "sharedSyncParked";

/** The version of each host-kept key's text that local storage holds (JSON map key → version). */
export const KEPT_VERSIONS_KEY = "keptVersions";
