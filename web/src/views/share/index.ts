export { ShareDialog } from "./ShareDialog";
export type { ShareDialogProps } from "./ShareDialog";
export { PersonBadge } from "./PersonBadge";
export { twoInitials } from "./shareModel";
