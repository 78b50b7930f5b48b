// The page's DOM as it is drawn now, saved as static HTML: the floor that a benchmark sets beside the
// real page (the same elements and styles, no script of the program's). The stylesheets go inline; the
// one script left posts the message the start-up probe waits for, where there is a host to post to.
import type { Page } from "@playwright/test";

/**
 * Runs in the page (a benchmark may send its source to a page it does not drive through Playwright, so
 * it holds no comments). Field values are properties, which a copy of the markup would lose: they are
 * set as attributes first.
 */
export function staticCopyOfDocument(): string {
  for (const input of document.querySelectorAll("input")) input.setAttribute("value", input.value);
  for (const area of document.querySelectorAll("textarea")) area.textContent = area.value;
  const css = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules].map((rule) => rule.cssText));
  const copy = document.documentElement.cloneNode(true) as HTMLElement;
  for (const node of copy.querySelectorAll("script, style, link[rel=stylesheet], link[rel=modulepreload]"))
    node.remove();
  const style = document.createElement("style");
  style.textContent = css.join("\n");
  copy.querySelector("head")?.append(style);
  const ready = document.createElement("script");
  ready.textContent = 'window.webkit?.messageHandlers?.bench?.postMessage("ready")';
  copy.querySelector("body")?.append(ready);
  return `<!doctype html>${copy.outerHTML}`;
}

export const staticCopy = (page: Page): Promise<string> => page.evaluate(staticCopyOfDocument);
