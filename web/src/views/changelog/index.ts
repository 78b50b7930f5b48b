export { ChangelogDialog } from "./ChangelogDialog";
export type { ChangelogDialogProps } from "./ChangelogDialog";
