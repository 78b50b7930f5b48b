// The connection token negotiate hands out and the WebSocket brings back: the user and an expiry under an
// HMAC of a key every instance shares, so the WebSocket may reach any instance behind the proxy and no
// instance keeps a table of negotiations.

import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

/** Keys shorter than this are refused: the token is only as strong as the key. */
export const MIN_HUB_KEY_BYTES = 32;

export class ConnectionTokens {
  constructor(
    private readonly key: Buffer,
    private readonly lifetimeMs: number,
    private readonly now: () => number = Date.now,
  ) {}

  /** A token for `user`, good until the lifetime has passed. */
  issue(user: string): string {
    const expires = (this.now() + this.lifetimeMs).toString(36);
    const nonce = randomBytes(12).toString("base64url");
    return `${expires}.${nonce}.${this.mac(user, expires, nonce)}`;
  }

  /** Whether `token` was issued to `user` (under this key) and has not expired. */
  verify(token: string, user: string): boolean {
    const [expires, nonce, mac, extra] = token.split(".");
    if (expires === undefined || nonce === undefined || mac === undefined || extra !== undefined)
      return false;
    if (!/^[0-9a-z]{1,12}$/.test(expires) || parseInt(expires, 36) < this.now()) return false;
    const expected = Buffer.from(this.mac(user, expires, nonce));
    const given = Buffer.from(mac);
    return given.length === expected.length && timingSafeEqual(given, expected);
  }

  private mac(user: string, expires: string, nonce: string): string {
    return createHmac("sha256", this.key).update(`${user}\n${expires}\n${nonce}`).digest("base64url");
  }
}

/** A key for one instance alone, when none is configured: tokens of another instance don't verify. */
export function generatedHubKey(): Buffer {
  return randomBytes(MIN_HUB_KEY_BYTES);
}
