// A slow uplink in front of the live server: a TCP relay that passes what the client sends at a fixed
// rate and the answers at full speed. TLS goes through it untouched.
import net from "node:net";
import type { Fetch } from "../../SyncClient";

export interface ThrottledLink {
  /** The client's fetch, with the server's address turned to the relay's. */
  readonly fetch: Fetch;
  close(): Promise<void>;
}

const TICK_MS = 20;
/** What the relay holds before it stops reading from the client. */
const HELD_BYTES = 64 * 1024;

export async function throttledLink(serverUrl: string, bytesPerSecond: number): Promise<ThrottledLink> {
  const target = new URL(serverUrl);
  const open = new Set<net.Socket>();
  const relay = net.createServer((client) => {
    const upstream = net.connect(Number(target.port), target.hostname);
    open.add(client).add(upstream);
    upstream.pipe(client);
    let held = Buffer.alloc(0);
    // By the clock, not by ticks, so a late timer on a busy machine does not slow the link further;
    // an idle link saves up no more than one tick's worth.
    let last = Date.now();
    let credit = 0;
    const tick = setInterval(() => {
      const now = Date.now();
      const most = Math.ceil((bytesPerSecond * TICK_MS) / 1000);
      credit = Math.min(credit + ((now - last) * bytesPerSecond) / 1000, held.length > 0 ? Infinity : most);
      last = now;
      const n = Math.max(0, Math.min(held.length, Math.floor(credit)));
      if (n > 0) upstream.write(held.subarray(0, n));
      credit -= n;
      held = held.subarray(n);
      if (held.length < HELD_BYTES) client.resume();
    }, TICK_MS);
    client.on("data", (chunk: Buffer) => {
      held = Buffer.concat([held, chunk]);
      if (held.length >= HELD_BYTES) client.pause();
    });
    const end = () => {
      clearInterval(tick);
      client.destroy();
      upstream.destroy();
      open.delete(client);
      open.delete(upstream);
    };
    for (const socket of [client, upstream]) socket.on("close", end).on("error", end);
  });
  await new Promise<void>((listening) => relay.listen(0, "::", listening));
  const address = relay.address() as net.AddressInfo;
  const origin = `${target.protocol}//${target.hostname}:${address.port}`;
  return {
    fetch: (url, init) => globalThis.fetch(url.replace(target.origin, origin), init),
    close: async () => {
      for (const socket of open) socket.destroy();
      await new Promise<void>((closed) => relay.close(() => closed()));
    },
  };
}
