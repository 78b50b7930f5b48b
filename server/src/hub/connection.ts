// One hub connection: its socket, its caller, its timers (handshake, token expiry) and its `Here` budget.

import type { WebSocket } from "ws";
import type { Caller } from "../auth/tokens.ts";
import { RecordReader, closeFrame, frame } from "./protocol.ts";

export const MAX_MESSAGE_BYTES = 64 * 1024;
/** A client whose unsent data grows past this is too slow to keep up and is dropped. */
const MAX_BUFFERED_BYTES = 4 * 1024 * 1024;
/** The longest delay a Node timer takes; a token that lives longer is looked at again then. */
const MAX_TIMER_MS = 2 ** 31 - 1;
export const TOKEN_EXPIRED = "The access token has expired; connect again with a new one.";
export const NO_HANDSHAKE = "The handshake did not come in time.";

export class Connection {
  handshaken = false;
  /** Which of the hub's ping slices it is in. */
  slice = 0;
  lastHeard = Date.now();
  /** The invocations under way, answered in the order they came. */
  calls: Promise<void> = Promise.resolve();
  readonly reader = new RecordReader(MAX_MESSAGE_BYTES);
  private expiry: NodeJS.Timeout | undefined;
  private handshakeTimer: NodeJS.Timeout | undefined;
  /** `Here` calls this connection may still make now, refilled at the allowed rate. */
  private hereCalls = Infinity;
  private hereCounted = Date.now();

  constructor(
    readonly socket: WebSocket,
    readonly caller: Caller,
  ) {}

  /**
   * Ends the connection when its token stops being accepted, with a close that lets the client
   * reconnect: it connects again with a fresh token, or not at all.
   */
  endAt(expires: number): void {
    const wait = expires - Date.now();
    this.expiry = setTimeout(
      () => (wait > MAX_TIMER_MS ? this.endAt(expires) : this.end(TOKEN_EXPIRED, true)),
      Math.max(0, Math.min(wait, MAX_TIMER_MS)),
    );
  }

  /** Closes the connection unless its handshake comes within `ms`. */
  awaitHandshake(ms: number): void {
    this.handshakeTimer = setTimeout(() => {
      if (this.handshaken) return;
      this.send(frame({ error: NO_HANDSHAKE }));
      this.socket.close(1000);
    }, ms);
  }

  handshake(): void {
    this.handshaken = true;
    clearTimeout(this.handshakeTimer);
  }

  /**
   * Counts a `Here` call; false when the connection made too many in the last second. Then nothing more
   * of it is read until the next call is allowed: a flood waits in the flooder's own buffers.
   */
  mayMove(perSecond: number): boolean {
    const now = Date.now();
    this.hereCalls = Math.min(perSecond, this.hereCalls + ((now - this.hereCounted) * perSecond) / 1000);
    this.hereCounted = now;
    if (this.hereCalls >= 1) {
      this.hereCalls -= 1;
      return true;
    }
    if (!this.socket.isPaused) {
      this.socket.pause();
      setTimeout(() => this.socket.resume(), Math.ceil(((1 - this.hereCalls) * 1000) / perSecond)).unref();
    }
    return false;
  }

  forget(): void {
    clearTimeout(this.expiry);
    clearTimeout(this.handshakeTimer);
  }

  send(text: string): void {
    if (this.socket.readyState !== this.socket.OPEN) return;
    if (this.socket.bufferedAmount > MAX_BUFFERED_BYTES) {
      this.socket.terminate();
      return;
    }
    this.socket.send(text);
  }

  end(error: string | undefined, allowReconnect: boolean): void {
    this.send(closeFrame(error, allowReconnect));
    this.socket.close(1000);
  }
}
