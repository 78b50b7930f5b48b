export { QuickAddWindow } from "./QuickAddWindow";
export {
  DEFAULT_QUICK_ADD_SHORTCUT,
  storedQuickAddShortcut,
  storeQuickAddShortcut,
} from "./quickAddShortcut";
export {
  QUICK_ADD_EVENT,
  quickAddFields,
  readQuickAddPayload,
  type QuickAddPayload,
} from "./quickAddPayload";
export { cycleQuickAddWorkspace, readQuickAddState, type QuickAddState } from "./quickAddState";
export {
  activeQuickAddShortcut,
  ensureQuickAddWindow,
  QUICK_ADD_WINDOW_OPTIONS,
  registerQuickAddShortcut,
  showQuickAddWindow,
} from "./quickAddWindowShell";
export { useQuickAddListener, useQuickAddShortcut, type QuickAddShortcutHandle } from "./useQuickAdd";
