import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { RefObject } from "preact";
import { keyName } from "./keyName";

/**
 * Keeps the keyboard inside an open modal dialog: Tab and Shift+Tab go round its own controls, focus
 * that lands behind it (a timer, a click that slipped through) is taken back, Escape closes it wherever
 * the focus is, and when it goes the focus returns to where it was when it opened. Several may be open
 * at once; only the one drawn on top acts (the dialogs share one stacking level, so that is the last in
 * the document).
 *
 * The panel must be focusable itself (tabIndex -1): it holds the focus of a dialog with no control to
 * give it, and until a dialog's own focus rule picks a control, so that nothing typed reaches what lies
 * behind it.
 */
export function useModalFocus(panel: RefObject<HTMLElement | null>, onEscape?: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  // Read while drawing: a dialog may focus its own control before this hook's effect runs.
  const [focusAtOpening] = useState(() => document.activeElement);

  useLayoutEffect(() => {
    const element = panel.current;
    if (!element) return;
    const trap: Trap = { element, lastInside: null };
    open.add(trap);
    const opener = openerOf(focusAtOpening, element);
    if (isTop(trap) && !element.contains(document.activeElement)) element.focus({ preventScroll: true });

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTop(trap)) return;
      if (event.key === "Escape" && escape.current) {
        // It goes on to the page: a popover that raised the dialog closes with it.
        event.preventDefault();
        escape.current();
      } else if (keyName(event) === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        moveFocus(element, event.shiftKey ? -1 : 1);
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!isTop(trap)) return;
      const target = event.target;
      if (target instanceof HTMLElement && element.contains(target)) {
        trap.lastInside = target;
        return;
      }
      const back = trap.lastInside?.isConnected ? trap.lastInside : (tabbables(element)[0] ?? element);
      back.focus({ preventScroll: true });
    };
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn, true);
    return () => {
      open.delete(trap);
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("focusin", onFocusIn, true);
      // Only a focus the dialog still holds (or lost by going) goes back; one that its action moved on
      // stays where the action put it.
      const now = document.activeElement;
      const held = now === null || now === document.body || element.contains(now);
      if (held && opener?.isConnected) opener.focus({ preventScroll: true });
      // A dialog that stays open underneath takes the keyboard over.
      const below = topTrap();
      if (below && !below.element.contains(document.activeElement))
        (below.lastInside?.isConnected ? below.lastInside : below.element).focus({ preventScroll: true });
    };
    // Once per opening: a dialog that opens afresh is drawn anew.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

interface Trap {
  readonly element: HTMLElement;
  lastInside: HTMLElement | null;
}

const open = new Set<Trap>();

function topTrap(): Trap | undefined {
  return [...open].find(isTop);
}

function isTop(trap: Trap): boolean {
  for (const other of open)
    if (
      other !== trap &&
      trap.element.compareDocumentPosition(other.element) & Node.DOCUMENT_POSITION_FOLLOWING
    )
      return false;
  return true;
}

/**
 * Where the focus goes back to. What held it while the dialog was drawn, unless that is gone by now
 * (a dialog that replaced another one: the focus has gone back to that one's opener), lies inside the
 * dialog, or was nothing in particular.
 */
function openerOf(atDraw: Element | null, element: HTMLElement): HTMLElement | null {
  const usable = (candidate: Element | null): candidate is HTMLElement =>
    candidate instanceof HTMLElement &&
    candidate !== document.body &&
    candidate.isConnected &&
    !element.contains(candidate);
  if (usable(atDraw)) return atDraw;
  const now = document.activeElement;
  return usable(now) ? now : null;
}

const CANDIDATES = "button, input, select, textarea, a[href], [tabindex]";

/** The controls that Tab reaches, in the order it reaches them. */
export function tabbables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !(el instanceof HTMLInputElement && el.type === "hidden") &&
      el.getClientRects().length > 0 &&
      getComputedStyle(el).visibility !== "hidden",
  );
}

function moveFocus(root: HTMLElement, step: 1 | -1): void {
  const list = tabbables(root);
  if (list.length === 0) {
    root.focus({ preventScroll: true });
    return;
  }
  const at = list.indexOf(document.activeElement as HTMLElement);
  const next = at === -1 ? (step === 1 ? 0 : list.length - 1) : (at + step + list.length) % list.length;
  list[next]?.focus();
}
