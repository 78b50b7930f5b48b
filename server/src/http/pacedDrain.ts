// The body of an upload refused for the account's budget is still read (so the client sees the answer,
// see bodyReader.ts), but no faster than the budget refills, shared by all of the account's refused
// bodies being read at once: sending past the budget then costs the sender its time, not the server's.

import type { IncomingMessage } from "node:http";

/** Answers a reader of refused bodies that keeps `account` to `perSecond` bytes a second in all. */
export function pacedDrainPerAccount(
  perSecond: number,
): (account: string, stream: IncomingMessage, upTo: number) => Promise<void> {
  const reading = new Map<string, number>();
  return async (account, stream, upTo) => {
    reading.set(account, (reading.get(account) ?? 0) + 1);
    try {
      await drain(stream, () => perSecond / (reading.get(account) ?? 1), upTo);
    } finally {
      const left = (reading.get(account) ?? 1) - 1;
      if (left === 0) reading.delete(account);
      else reading.set(account, left);
    }
  };
}

/** Reads and drops the body at `rate()` bytes a second until it ends or `upTo` bytes are read. */
function drain(stream: IncomingMessage, rate: () => number, upTo: number): Promise<void> {
  if (stream.readableEnded || stream.destroyed) return Promise.resolve();
  return new Promise((resolve) => {
    let read = 0;
    let due = Date.now();
    let timer: NodeJS.Timeout | undefined;
    const stop = (): void => {
      clearTimeout(timer);
      stream.off("data", onData);
      stream.off("end", ended);
      stream.off("close", ended);
      stream.off("error", ended);
    };
    // Answered once the last bytes are paid for, however fast they came.
    const ended = (): void => {
      stop();
      setTimeout(resolve, Math.max(0, due - Date.now()));
    };
    const onData = (chunk: Buffer): void => {
      read += chunk.length;
      due = Math.max(due, Date.now()) + (chunk.length * 1000) / rate();
      // The rest, past what any accepted body may hold, is left to the server to throw away.
      if (read >= upTo) return ended();
      const ahead = due - Date.now();
      if (ahead > 0) {
        stream.pause();
        timer = setTimeout(() => stream.resume(), ahead);
      }
    };
    stream.on("data", onData);
    stream.once("end", ended);
    stream.once("close", ended);
    stream.once("error", ended);
    stream.resume();
  });
}
