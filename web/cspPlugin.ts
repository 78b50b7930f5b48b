// The page's content security policy, as the <meta> of index.html: scripts and styles only from the
// program's own files (and the one inline style of index.html, by its hash), connections only over
// https and wss; the host's answer narrows the connections to the sync server. The development server
// goes without it (its scripts are inline and it talks over ws).

import { createHash } from "node:crypto";
import type { Plugin } from "vite";

const STYLE = /<style>([\s\S]*?)<\/style>/g;
const PLACEHOLDER = "%INLINE_STYLE_HASHES%";

/** The policy for a page whose inline styles hash to these sources. */
export function pagePolicy(styleHashes: readonly string[]): string {
  return [
    "default-src 'self'",
    "script-src 'self'",
    `style-src 'self' ${styleHashes.join(" ")}`.trim(),
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    "connect-src 'self' https: wss:",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
}

export function contentSecurityPolicy(): Plugin {
  let building = false;
  return {
    name: "tasklark-content-security-policy",
    configResolved(config) {
      building = config.command === "build";
    },
    transformIndexHtml(html) {
      const meta = /\s*<meta http-equiv="Content-Security-Policy"[^>]*>/;
      if (!building) return html.replace(meta, "");
      const hashes = [...html.matchAll(STYLE)].map(
        ([, css]) =>
          `'sha256-${createHash("sha256")
            .update(css ?? "")
            .digest("base64")}'`,
      );
      return html.replace(PLACEHOLDER, pagePolicy(hashes));
    },
  };
}
