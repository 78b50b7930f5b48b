// The sync server's base address, a build setting of the page (see buildSettings.ts beside the Vite
// configuration). Every REST path is appended to it after "/api"; the hub lives at the same base.

declare const __SYNC_SERVER_BASE__: string;

/** The address without one trailing "/". */
export function trimBase(base: string): string {
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

export const SYNC_SERVER_BASE = trimBase(__SYNC_SERVER_BASE__);
