/**
 * Shift+F10 or the Menu key: the keyboard's way to a control's context menu. The page opens its own
 * menu on the key itself rather than wait for the engine's context-menu event, which an engine may aim
 * at a point beside a small round control instead of at the control that has the focus.
 */
export function isContextMenuKey(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey);
}
