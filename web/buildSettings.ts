// Build settings of the page, given to Vite as defines. CMake passes SYNC_SERVER_BASE from its cache
// variable of that name; a plain `vite build` takes the default: where server/ listens on this machine.

export const DEFAULT_SYNC_SERVER_BASE = "https://localhost:8787";

export function syncServerBase(given = process.env.SYNC_SERVER_BASE): string {
  const base = given || DEFAULT_SYNC_SERVER_BASE;
  let url: URL;
  try {
    url = new URL(base);
  } catch {
    throw new Error(`SYNC_SERVER_BASE must be an absolute https address, not ${JSON.stringify(base)}`);
  }
  if (url.protocol !== "https:") throw new Error(`SYNC_SERVER_BASE must be an https address, not ${base}`);
  return base;
}

export function buildDefines(): Record<string, string> {
  return { __SYNC_SERVER_BASE__: JSON.stringify(syncServerBase()) };
}
