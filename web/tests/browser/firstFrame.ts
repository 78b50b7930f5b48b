// An input sent in the first animation frame after an element appears, before the browser has painted
// it: the earliest a user's next input can come. Real input from the test cannot be timed that closely.
import { expect, type Page } from "@playwright/test";

interface KeyInit {
  readonly key: string;
  readonly code?: string;
  readonly ctrlKey?: boolean;
}

export type FirstFrameInput =
  | { readonly kind: "click" }
  /** A key pressed where the focus is: its key, physical code and modifiers as the page reads them. */
  | { readonly kind: "key"; readonly init: KeyInit };

interface Armed {
  readonly selector: string;
  readonly input: FirstFrameInput;
}

// Runs in the page, so it names nothing from this module.
const arm = ({ selector, input }: Armed) => {
  // Before a page's script runs there may be no root element yet.
  if (document.documentElement) delete document.documentElement.dataset.firstFrameInput;
  const send = () => {
    const shown = document.querySelector(selector) !== null;
    if (input.kind === "click") document.body.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    else
      (document.activeElement ?? document.body).dispatchEvent(
        new KeyboardEvent("keydown", { ...input.init, bubbles: true, cancelable: true, composed: true }),
      );
    document.documentElement.dataset.firstFrameInput = shown ? "sent while shown" : "sent after it went";
  };
  const watch = new MutationObserver(() => {
    if (document.querySelector(selector) === null) return;
    watch.disconnect();
    requestAnimationFrame(send);
  });
  watch.observe(document, { childList: true, subtree: true });
};

/** Arms the page: the first time `selector` appears from now on, `input` is sent in the frame after. */
export async function armFirstFrameInput(
  page: Page,
  selector: string,
  input: FirstFrameInput,
): Promise<void> {
  await page.evaluate(arm, { selector, input });
}

/** The same for the next page loaded, from before its script runs. */
export async function armFirstFrameInputOnLoad(
  page: Page,
  selector: string,
  input: FirstFrameInput,
): Promise<void> {
  await page.addInitScript(arm, { selector, input });
}

/** Waits until the armed input went out, while the element was still there. */
export async function firstFrameInputSent(page: Page): Promise<void> {
  await expect(page.locator("html")).toHaveAttribute("data-first-frame-input", "sent while shown");
}
