// The SignalR hub at /api/changes: negotiate, the WebSocket transport, the JSON hub protocol. Server to
// client: `changed` (id, version) and `presence` (id, snapshot). Client to server: `Presence` () and `Here`
// (workspace id or null, to-do id or null).

import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import type { RawData, WebSocket } from "ws";
import type { Caller } from "../auth/tokens.ts";
import { isWorkspaceId } from "../domain/bodies.ts";
import type { ChangeListener } from "../domain/service.ts";
import { ConnectionTokens } from "./connectionTokens.ts";
import { Presence } from "./presence.ts";
import type { PresenceEntry } from "./presence.ts";
import { PresenceFanout } from "./presenceFanout.ts";
import {
  PING_FRAME,
  RECORD_SEPARATOR,
  RecordReader,
  checkHandshake,
  closeFrame,
  completion,
  frame,
  invocation,
  parseMessage,
} from "./protocol.ts";

export const HUB_PATH = "/api/changes";

const MAX_MESSAGE_BYTES = 64 * 1024;
/** A client whose unsent data grows past this is too slow to keep up and is dropped. */
const MAX_BUFFERED_BYTES = 4 * 1024 * 1024;
const NEGOTIATION_LIFETIME_MS = 60_000;
/** The longest delay a Node timer takes; a token that lives longer is looked at again then. */
const MAX_TIMER_MS = 2 ** 31 - 1;
export const TOKEN_EXPIRED = "The access token has expired; connect again with a new one.";
/**
 * Connections are pinged in this many slices spread over the keep-alive interval, not all in one loop
 * that would stall every request behind it at thousands of connections.
 */
const PING_SLICES = 16;

export const TOO_MANY_CONNECTIONS =
  "This account has too many connections to the server open; close some of the program's windows elsewhere.";
export const NO_HANDSHAKE = "The handshake did not come in time.";

export interface HubOptions {
  readonly keepAliveMs: number;
  readonly clientTimeoutMs: number;
  /** A connection must send its handshake within this. */
  readonly handshakeTimeoutMs: number;
  /** Handshaken connections one user may hold; the next is refused at its handshake. */
  readonly maxConnectionsPerUser: number;
  /** `Here` calls one connection may make per second (and at once). */
  readonly herePerSecond: number;
  /** The shortest time between two `presence` snapshots of one workspace (0: every change at once). */
  readonly presenceIntervalMs: number;
  /** Member ids of a committed workspace (empty when there is none). */
  readonly members: (workspace: string) => readonly string[];
  /** The ids of the workspaces the user belongs to. */
  readonly workspacesOf: (user: string) => readonly string[];
  /** Signs connection tokens; every instance behind one proxy needs the same. */
  readonly connectionKey: Buffer;
  readonly onError: (error: unknown) => void;
}

class Connection {
  handshaken = false;
  /** Which of the hub's ping slices it is in. */
  slice = 0;
  lastHeard = Date.now();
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

export class Hub implements ChangeListener {
  private readonly sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE_BYTES });
  private readonly byUser = new Map<string, Set<Connection>>();
  private readonly all = new Set<Connection>();
  private readonly slices = Array.from({ length: PING_SLICES }, () => new Set<Connection>());
  private nextSlice = 0;
  private tick = 0;
  private readonly tokens: ConnectionTokens;
  private readonly presence = new Presence<Connection>(Date.now());
  private readonly fanout: PresenceFanout;
  private readonly timer: NodeJS.Timeout;

  constructor(private readonly options: HubOptions) {
    this.tokens = new ConnectionTokens(options.connectionKey, NEGOTIATION_LIFETIME_MS);
    this.fanout = new PresenceFanout(options.presenceIntervalMs, (workspace, members) =>
      this.sendTo(members, invocation("presence", [workspace, this.presence.snapshot([workspace])])),
    );
    this.timer = setInterval(() => this.keepAlive(), options.keepAliveMs / PING_SLICES);
    this.timer.unref();
  }

  /** The answer to POST /api/changes/negotiate. */
  negotiate(caller: Caller, requestedVersion: number): object {
    const token = this.tokens.issue(caller.id);
    const transports = [{ transport: "WebSockets", transferFormats: ["Text", "Binary"] }];
    if (requestedVersion < 1)
      return { connectionId: token, negotiateVersion: 0, availableTransports: transports };
    return {
      connectionId: randomBytes(18).toString("base64url"),
      connectionToken: token,
      negotiateVersion: 1,
      availableTransports: transports,
    };
  }

  /**
   * Takes over an upgrade request for the hub's path whose caller is already verified. `id` is the
   * connection token from negotiate, if the client negotiated; `expires` when the caller's token stops
   * being accepted, which ends the connection. Answers false when the id is not the caller's or expired.
   */
  accept(
    request: IncomingMessage,
    socket: Duplex,
    head: Buffer,
    who: { caller: Caller; expires: number | undefined; id: string | null },
  ): boolean {
    const { caller, expires, id } = who;
    if (id !== null && !this.tokens.verify(id, caller.id)) return false;
    this.sockets.handleUpgrade(request, socket, head, (ws) => this.open(ws, caller, expires));
    return true;
  }

  changed(id: string, version: number, users: readonly string[]): void {
    this.sendTo(users, invocation("changed", [id, version]));
  }

  membersChanged(id: string, members: readonly string[] | null): void {
    const pruned = this.presence.prune(id, members === null ? null : new Set(members));
    // A member just added hears who is there already (the others get the same snapshot again).
    const present = members !== null && this.presence.snapshot([id]).people.length > 0;
    if (pruned || present) this.publish(id, members ?? []);
  }

  /** Sends every client a close that lets it reconnect, then closes. */
  close(): void {
    clearInterval(this.timer);
    this.fanout.close();
    for (const connection of this.all) connection.end(undefined, true);
    this.sockets.close();
  }

  private open(socket: WebSocket, caller: Caller, expires: number | undefined): void {
    const connection = new Connection(socket, caller);
    this.all.add(connection);
    connection.slice = this.nextSlice;
    this.nextSlice = (this.nextSlice + 1) % PING_SLICES;
    this.slices[connection.slice]?.add(connection);
    connection.awaitHandshake(this.options.handshakeTimeoutMs);
    if (expires !== undefined) connection.endAt(expires);
    // A fault while handling one client (storage unreadable, say) ends that connection, not the server.
    socket.on("message", (data) => {
      try {
        this.receive(connection, data);
      } catch (error) {
        this.options.onError(error);
        connection.end("The server failed.", true);
      }
    });
    socket.on("close", () => {
      try {
        this.closed(connection);
      } catch (error) {
        this.options.onError(error);
      }
    });
    socket.on("error", () => socket.terminate());
  }

  private receive(connection: Connection, data: RawData): void {
    connection.lastHeard = Date.now();
    const text = Buffer.isBuffer(data)
      ? data.toString("utf8")
      : Buffer.concat(data as Buffer[]).toString("utf8");
    const records = connection.reader.push(text);
    if (records === null) {
      connection.end("A message is too large.", false);
      return;
    }
    for (const record of records) {
      if (connection.socket.readyState !== connection.socket.OPEN) return;
      if (!connection.handshaken) {
        const full = (this.byUser.get(connection.caller.id)?.size ?? 0) >= this.options.maxConnectionsPerUser;
        const error = full ? TOO_MANY_CONNECTIONS : checkHandshake(record);
        if (error !== null) {
          connection.send(frame({ error }));
          connection.socket.close(1000);
          return;
        }
        connection.handshake();
        connection.send("{}" + RECORD_SEPARATOR);
        this.join(connection);
        continue;
      }
      this.dispatch(connection, record);
    }
  }

  private join(connection: Connection): void {
    let set = this.byUser.get(connection.caller.id);
    if (set === undefined) this.byUser.set(connection.caller.id, (set = new Set()));
    set.add(connection);
  }

  private dispatch(connection: Connection, record: string): void {
    const message = parseMessage(record);
    switch (message.kind) {
      case "ping":
      case "cancel":
        return;
      case "close":
        connection.socket.close(1000);
        return;
      case "error":
        connection.end(message.error, false);
        return;
      case "invocation": {
        const outcome = message.streaming
          ? { error: `The method '${message.target}' does not stream.` }
          : this.invoke(connection, message.target, message.arguments);
        if (message.invocationId !== undefined) connection.send(completion(message.invocationId, outcome));
      }
    }
  }

  private invoke(
    connection: Connection,
    target: string,
    args: readonly unknown[],
  ): { result: unknown } | { error: string } {
    switch (target) {
      case "Presence":
        if (args.length !== 0) return { error: "Presence takes no arguments." };
        return { result: this.presence.snapshot(this.options.workspacesOf(connection.caller.id)) };
      case "Here":
        return this.here(connection, args);
      default:
        return { error: `Unknown hub method '${target}'.` };
    }
  }

  private here(connection: Connection, args: readonly unknown[]): { result: unknown } | { error: string } {
    if (args.length !== 2) return { error: "Here takes a workspace id (or null) and a to-do id (or null)." };
    if (!connection.mayMove(this.options.herePerSecond))
      return { error: `Too many Here calls: at most ${this.options.herePerSecond} a second.` };
    const [workspace, todo] = args;
    if (workspace !== null && !isWorkspaceId(workspace))
      return { error: "The workspace id must be a UUID or null." };
    if (todo !== null && !(typeof todo === "number" && Number.isSafeInteger(todo))) {
      return { error: "The to-do id must be a whole number or null." };
    }
    if (workspace !== null && !this.options.members(workspace).includes(connection.caller.id)) {
      // The caller has left where they were, only not for a place they may be seen in.
      this.move(connection, null);
      return { error: "That workspace isn't shared with you." };
    }
    this.move(connection, workspace === null ? null : { user: connection.caller.id, workspace, todo });
    return { result: undefined };
  }

  private move(connection: Connection, entry: PresenceEntry | null): void {
    for (const id of this.presence.set(connection, entry)) this.publish(id, this.options.members(id));
  }

  private publish(workspace: string, members: readonly string[]): void {
    this.fanout.publish(workspace, members);
  }

  private sendTo(users: readonly string[], text: string): void {
    for (const user of users) {
      for (const connection of this.byUser.get(user) ?? []) connection.send(text);
    }
  }

  private closed(connection: Connection): void {
    connection.forget();
    this.all.delete(connection);
    this.slices[connection.slice]?.delete(connection);
    const set = this.byUser.get(connection.caller.id);
    set?.delete(connection);
    if (set?.size === 0) this.byUser.delete(connection.caller.id);
    this.move(connection, null);
  }

  /** One slice of the connections: each is looked at once per interval. */
  private keepAlive(): void {
    const now = Date.now();
    const slice = this.slices[this.tick] ?? new Set();
    this.tick = (this.tick + 1) % PING_SLICES;
    for (const connection of slice) {
      if (now - connection.lastHeard > this.options.clientTimeoutMs) {
        // The client stopped talking (its own pings come every 15 s): the connection is dead.
        connection.socket.terminate();
        continue;
      }
      if (connection.handshaken) connection.send(PING_FRAME);
    }
  }
}
