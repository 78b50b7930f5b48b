import type { Component, FunctionComponent } from "preact";
import { sameValues } from "./stableProps";

/**
 * `View`, drawn again only when `same` finds its props changed: by default, when any prop differs by
 * identity. It runs as the memo's own body, with its hooks on the memo's component, so each drawn copy
 * costs no second component and element. Written on the core library: its compatibility layer would
 * rewrite the props of every element the page draws.
 */
export function memo<P extends object>(
  View: FunctionComponent<P>,
  same: (previous: P, next: P) => boolean = sameValues,
): FunctionComponent<P> {
  function changed(this: Component<P>, next: P): boolean {
    return !same(this.props, next);
  }
  function Memo(this: Component<P>, props: P, context?: unknown) {
    // Set once, before the view's hooks first run: a state hook wraps it, so the view's own state
    // changes still draw it.
    this.shouldComponentUpdate ??= changed;
    return View.call(this, props, context);
  }
  Memo.displayName = `Memo(${View.displayName ?? View.name})`;
  return Memo;
}
