import type { MenuAnchor } from "../../shell";

/**
 * Shift+F10 or the Menu key: the keyboard's way to a control's context menu. The page opens its own
 * menu on the key itself rather than wait for the engine's context-menu event, which an engine may aim
 * at a point beside a small round control instead of at the control that has the focus.
 */
export function isContextMenuKey(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey);
}

/** Where a menu opened by the key goes: below the element that has the focus. */
export function menuAnchorOf(element: Element): MenuAnchor {
  const rect = element.getBoundingClientRect();
  return { x: rect.left, y: rect.top, width: rect.width, height: rect.height };
}

/** The anchor for a menu opened by this event: the target's, for a key; none (the pointer) for a click. */
export function menuAnchorFor(event: Event, element: Element | null): MenuAnchor | undefined {
  return event instanceof KeyboardEvent && element ? menuAnchorOf(element) : undefined;
}
