import { useLayoutEffect, useRef } from "preact/hooks";
import type { RefObject } from "preact";

const ITEMS = '[role="menuitem"], [role="menuitemcheckbox"], [role="menuitemradio"]';

type Opening = "first" | "last" | null;

/**
 * The keyboard of a menu that the page draws behind a button (the menu button pattern): Up and Down
 * walk its items and wrap, Home and End go to the first and last; Down or Up on the closed button
 * opens it there, and Enter or Space on the button opens it on the first item. When it closes while
 * it held the focus (an item chosen, Escape), the focus goes back to the button.
 */
export function useMenuKeys(
  isOpen: boolean,
  menu: RefObject<HTMLElement | null>,
  button: RefObject<HTMLElement | null> | undefined,
): void {
  const opening = useRef<Opening>(null);
  const open = useRef(isOpen);
  open.current = isOpen;

  // On the document, so that a button drawn anew (the tab row folded and back) is still heard.
  useLayoutEffect(() => {
    const onButton = (event: Event) => {
      const target = button?.current;
      return target && event.target instanceof Node && target.contains(event.target) ? target : null;
    };
    // A click without a pointer (detail 0) is Enter or Space.
    const onClick = (event: MouseEvent) => {
      if (onButton(event) && !open.current) opening.current = event.detail === 0 ? "first" : null;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      const target = onButton(event);
      if (!target) return;
      event.preventDefault();
      if (open.current) {
        focusItem(menu.current, event.key === "ArrowDown" ? 0 : -1);
        return;
      }
      target.click();
      opening.current = event.key === "ArrowDown" ? "first" : "last";
    };
    document.addEventListener("click", onClick, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("click", onClick, true);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [button, menu]);

  useLayoutEffect(() => {
    const element = menu.current;
    if (!isOpen || !element) return;
    if (opening.current) focusItem(element, opening.current === "first" ? 0 : -1);
    opening.current = null;
    const onKeyDown = (event: KeyboardEvent) => {
      const step = STEPS[event.key];
      if (step === undefined) return;
      event.preventDefault();
      const items = itemsOf(element);
      const at = items.indexOf(document.activeElement as HTMLElement);
      if (step === "first") focusItem(element, 0);
      else if (step === "last") focusItem(element, -1);
      else if (at === -1) focusItem(element, step === 1 ? 0 : -1);
      else items[(at + step + items.length) % items.length]?.focus();
    };
    element.addEventListener("keydown", onKeyDown);
    return () => {
      element.removeEventListener("keydown", onKeyDown);
      // By now the menu is gone; a focus it held is lost, one the user took elsewhere is not.
      const now = document.activeElement;
      if (now === null || now === document.body || element.contains(now))
        // The button as drawn now: folding the tab row draws it anew.
        focusRef(button);
    };
  }, [isOpen, menu, button]);
}

const STEPS: Readonly<Record<string, 1 | -1 | "first" | "last">> = {
  ArrowDown: 1,
  ArrowUp: -1,
  Home: "first",
  End: "last",
};

function focusRef(ref: RefObject<HTMLElement | null> | undefined): void {
  ref?.current?.focus({ preventScroll: true });
}

function itemsOf(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>(ITEMS)].filter(
    (item) => !(item as HTMLButtonElement).disabled && item.getAttribute("aria-disabled") !== "true",
  );
}

/** The item at that place, counted from the end when negative. */
function focusItem(menu: HTMLElement | null, index: number): void {
  if (!menu) return;
  const items = itemsOf(menu);
  items[index < 0 ? items.length + index : index]?.focus();
}
