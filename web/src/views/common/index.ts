export { useDismiss } from "./useDismiss";
export { formatShortcut } from "./formatShortcut";
export { Icon } from "./icons";
export type { IconName } from "./icons";
export type { Account, SyncStatus } from "./syncState";
