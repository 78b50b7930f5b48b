// The sync server's base address, a build setting of the page (see buildSettings.ts beside the Vite
// configuration). Every REST path is appended to it after "/api"; the hub lives at the same base.
// A test program may hand its pages another one before their script runs (its boot values), so a
// test's server can listen on any port; the release program hands none.

import { nativeBoot } from "../shell/native";

declare const __SYNC_SERVER_BASE__: string;

/** The address without one trailing "/". */
export function trimBase(base: string): string {
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

/** The host's address when it is an https one, else the page's own. */
export function chooseServerBase(given: unknown, builtIn: string): string {
  if (given === undefined) return builtIn;
  try {
    if (typeof given === "string" && new URL(given).protocol === "https:") return given;
  } catch {
    // not an address: said below
  }
  console.warn(`the host's sync server address ${JSON.stringify(given)} is not https; using ${builtIn}`);
  return builtIn;
}

export const SYNC_SERVER_BASE = trimBase(
  chooseServerBase(nativeBoot()?.values?.syncServerBase, __SYNC_SERVER_BASE__),
);
