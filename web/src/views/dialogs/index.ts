export { BUTTON, BUTTON_STYLES, ModalDialog } from "./ModalDialog";
export { ColorRing } from "./ColorRing";
export { MODAL_ICONS, confirmButton, modalForm } from "./modalConfig";
export type { ConfirmStyle, ModalConfig, ModalForm, ModalIconType } from "./modalConfig";
