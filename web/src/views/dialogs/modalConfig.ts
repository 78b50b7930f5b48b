import type { IconName } from "../common/icons";

export type ModalIconType = "default" | "rename" | "delete" | "info";

/** What the main window hands over to raise its one modal dialog. */
export interface ModalConfig {
  readonly title: string;
  readonly subtitle?: string;
  /** The prompt field's initial text; "" when not given. */
  readonly defaultValue?: string;
  readonly iconType?: ModalIconType;
  /** A question to confirm: no text field. */
  readonly isConfirmation?: boolean;
  /** A notice: no text field and no "Cancel". */
  readonly isNotification?: boolean;
  readonly confirmLabel?: string;
  /** The trimmed field text ("" without a field) and the ring's colour (null for none). */
  readonly onConfirm?: (value: string, color: string | null) => void;
  readonly showColorPicker?: boolean;
  readonly defaultColor?: string | null;
}

export type ModalForm = "prompt" | "confirmation" | "notice";

export function modalForm(config: ModalConfig): ModalForm {
  if (config.isNotification) return "notice";
  if (config.isConfirmation) return "confirmation";
  return "prompt";
}

export interface ModalIcon {
  readonly icon: IconName;
  /** Fill and border of the tile, and the icon's colour. */
  readonly tile: string;
}

export const MODAL_ICONS: Readonly<Record<ModalIconType, ModalIcon>> = {
  default: { icon: "folder", tile: "bg-accent/15 border-accent/25 text-accent" },
  rename: { icon: "pencil", tile: "bg-accent/15 border-accent/25 text-accent" },
  delete: { icon: "bin", tile: "bg-red-500/10 border-red-500/20 text-red-400" },
  info: { icon: "info", tile: "bg-fg/6 border-fg/8 text-zinc-400" },
};

export type ConfirmStyle = "danger" | "neutral" | "primary";

/** The confirm button's label and look; the look follows the kind, whatever the label says. */
export function confirmButton(config: ModalConfig): { label: string; style: ConfirmStyle } {
  const form = modalForm(config);
  const destructive = form === "confirmation" && config.iconType === "delete";
  const style: ConfirmStyle = destructive ? "danger" : form === "notice" ? "neutral" : "primary";
  const fallback = destructive ? "Delete" : form === "notice" ? "OK" : "Confirm";
  return { label: config.confirmLabel ?? fallback, style };
}
