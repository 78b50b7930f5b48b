// Limits on what one network address and one account may hold open: connections per address (counted
// when the TCP connection arrives, before TLS, REST and hub alike) and REST requests in progress per
// account, so that one client cannot take the file descriptors and the time of everybody else.

import type { ServerResponse } from "node:http";
import type { Server, Socket } from "node:net";

/** A count per key that forgets keys at zero. */
class Counts {
  private readonly counts = new Map<string, number>();

  /** Counts one more for `key` unless it holds `max` already; answers whether it did. */
  enter(key: string, max: number): boolean {
    const count = this.counts.get(key) ?? 0;
    if (count >= max) return false;
    this.counts.set(key, count + 1);
    return true;
  }

  leave(key: string): void {
    const left = (this.counts.get(key) ?? 1) - 1;
    if (left <= 0) this.counts.delete(key);
    else this.counts.set(key, left);
  }
}

/**
 * Closes at once every connection from an address that holds `max` open already. The cap runs before the
 * server's own listeners of new connections, so that a connection past it is closed before TLS makes it a
 * socket of its own: a flood of connections then costs little more than their accepting.
 */
export function capConnectionsPerAddress(server: Server, max: number): void {
  const open = new Counts();
  const listeners = server.listeners("connection") as ((socket: Socket) => void)[];
  server.removeAllListeners("connection");
  server.on("connection", (socket: Socket) => {
    const address = socket.remoteAddress ?? "";
    if (!open.enter(address, max)) {
      socket.destroy();
      return;
    }
    socket.once("close", () => open.leave(address));
    for (const listener of listeners) listener.call(server, socket);
  });
}

/**
 * What one account may upload: `perSecond` bytes of request bodies a second, `burst` at once. Answers
 * the seconds to wait before a body of `bytes` fits, or 0 (and counts it) when it fits now.
 */
export function bodyBudgetPerAccount(
  perSecond: number,
  burst: number,
  now: () => number = Date.now,
): (account: string, bytes: number) => number {
  const left = new Map<string, { bytes: number; at: number }>();
  return (account, bytes) => {
    const time = now();
    const last = left.get(account);
    const have =
      last === undefined ? burst : Math.min(burst, last.bytes + ((time - last.at) * perSecond) / 1000);
    // A body larger than the burst fits once the budget is full.
    const needed = Math.min(bytes, burst);
    if (have < needed) {
      left.set(account, { bytes: have, at: time });
      return Math.ceil((needed - have) / perSecond);
    }
    left.set(account, { bytes: have - needed, at: time });
    if (left.size > 100_000) left.delete(left.keys().next().value as string);
    return 0;
  };
}

export const UPLOADING_TOO_MUCH = "This account is sending too much at once; try again in a moment.";

export const TOO_MANY_REQUESTS = "Too many requests of this account at once; try again in a moment.";

/** Requests in progress per account: `enter` answers false past the cap, else counts until the answer ends. */
export function requestsPerAccount(max: number): (account: string, response: ServerResponse) => boolean {
  const open = new Counts();
  return (account, response) => {
    if (!open.enter(account, max)) return false;
    response.once("close", () => open.leave(account));
    return true;
  };
}
