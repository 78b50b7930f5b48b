// The window focus and document visibility the engine listens to; nothing where there is no page.

export interface PageEvents {
  /** Starts listening; answers the function that stops. */
  listen(onFocus: () => void, onVisibility: () => void): () => void;
  hidden(): boolean;
}

export const NO_PAGE: PageEvents = { listen: () => () => {}, hidden: () => false };

export function browserPage(): PageEvents {
  if (typeof window === "undefined" || typeof document === "undefined") return NO_PAGE;
  return {
    listen(onFocus, onVisibility) {
      window.addEventListener("focus", onFocus);
      document.addEventListener("visibilitychange", onVisibility);
      return () => {
        window.removeEventListener("focus", onFocus);
        document.removeEventListener("visibilitychange", onVisibility);
      };
    },
    hidden: () => document.visibilityState === "hidden",
  };
}
