export { ShortcutRecorderDialog, type ShortcutRecorderDialogProps } from "./ShortcutRecorderDialog";
export { keyLabel, pressedModifiers, recorderKeyDown, recorderKeyUp } from "./recorderKeys";
