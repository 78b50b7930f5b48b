// The SignalR hub at /api/changes: negotiate, the WebSocket transport, the JSON hub protocol. Server to
// client: `changed` (id, version) and `presence` (id, snapshot). Client to server: `Presence` () and `Here`
// (workspace id or null, to-do id or null).

import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import type { RawData, WebSocket } from "ws";
import type { Caller } from "../auth/tokens.ts";
import type { Bus } from "../bus/bus.ts";
import { isWorkspaceId } from "../domain/bodies.ts";
import type { ChangeListener } from "../domain/service.ts";
import { ClusterPresence } from "./clusterPresence.ts";
import { Connection, MAX_MESSAGE_BYTES } from "./connection.ts";
import { ConnectionTokens } from "./connectionTokens.ts";
import { Peers } from "./peers.ts";
import type { PeersTiming } from "./peers.ts";
import type { PresenceEntry } from "./presence.ts";
import { PresenceFanout } from "./presenceFanout.ts";
import {
  PING_FRAME,
  RECORD_SEPARATOR,
  checkHandshake,
  completion,
  frame,
  invocation,
  parseMessage,
} from "./protocol.ts";

export const HUB_PATH = "/api/changes";

const NEGOTIATION_LIFETIME_MS = 60_000;
/**
 * Connections are pinged in this many slices spread over the keep-alive interval, not all in one loop
 * that would stall every request behind it at thousands of connections.
 */
const PING_SLICES = 16;

export const TOO_MANY_CONNECTIONS =
  "This account has too many connections to the server open; close some of the program's windows elsewhere.";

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
  readonly members: (workspace: string) => Promise<readonly string[]>;
  /** The ids of the workspaces the user belongs to. */
  readonly workspacesOf: (user: string) => Promise<readonly string[]>;
  /** Signs connection tokens; every instance behind one proxy needs the same. */
  readonly connectionKey: Buffer;
  /** The other instances of the deployment, and how often they are heard. */
  readonly bus: Bus;
  readonly peers: PeersTiming;
  /** The workspaces the user belongs to with their current versions, read from storage. */
  readonly versionsOf: (user: string) => Promise<readonly { id: string; version: number }[]>;
  /** Another instance committed a version of the workspace. */
  readonly versionSeen: (id: string, version: number) => void;
  /** The bus was cut and is back: what this instance holds of the others' changes may be stale. */
  readonly busRestored: () => void;
  readonly onError: (error: unknown) => void;
}

export class Hub implements ChangeListener {
  private readonly sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE_BYTES });
  private readonly byUser = new Map<string, Set<Connection>>();
  private readonly all = new Set<Connection>();
  private readonly slices = Array.from({ length: PING_SLICES }, () => new Set<Connection>());
  private nextSlice = 0;
  private tick = 0;
  private readonly tokens: ConnectionTokens;
  private readonly presence = new ClusterPresence<Connection>();
  private readonly fanout: PresenceFanout;
  private readonly peers: Peers<Connection>;
  private readonly timer: NodeJS.Timeout;

  constructor(private readonly options: HubOptions) {
    this.tokens = new ConnectionTokens(options.connectionKey, NEGOTIATION_LIFETIME_MS);
    this.fanout = new PresenceFanout(options.presenceIntervalMs, (workspace, members) =>
      this.sendTo(members, invocation("presence", [workspace, this.presence.snapshot([workspace])])),
    );
    this.peers = new Peers(
      options.bus,
      this.presence,
      {
        sendLocal: (users, text) => this.sendTo(users, text),
        presenceChanged: (workspace) =>
          options.members(workspace).then(
            (members) => this.publish(workspace, members),
            (error: unknown) => options.onError(error),
          ),
        membersChanged: (id, members) => this.prune(id, members),
        versionSeen: options.versionSeen,
        restored: () => this.reannounce(),
      },
      options.peers,
    );
    this.timer = setInterval(() => this.keepAlive(), options.keepAliveMs / PING_SLICES);
    this.timer.unref();
  }

  /** Joins the other instances on the bus. */
  start(): Promise<void> {
    return this.peers.start();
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
    const text = invocation("changed", [id, version]);
    this.sendTo(users, text);
    this.peers.changed(id, version, users, text);
  }

  membersChanged(id: string, members: readonly string[] | null): void {
    this.peers.members(id, members);
    this.prune(id, members);
  }

  /** Sends every client a close that lets it reconnect, leaves the bus, then closes. */
  async close(): Promise<void> {
    clearInterval(this.timer);
    this.fanout.close();
    for (const connection of this.all) connection.end(undefined, true);
    this.sockets.close();
    await this.peers.close();
  }

  private prune(id: string, members: readonly string[] | null): void {
    const pruned = this.presence.prune(id, members === null ? null : new Set(members));
    // A member just added hears who is there already (the others get the same snapshot again).
    const present = members !== null && this.presence.snapshot([id]).people.length > 0;
    if (pruned || present) this.publish(id, members ?? []);
  }

  /** Tells every client here the current version of each of its workspaces, which it pulls when behind. */
  private reannounce(): void {
    this.options.busRestored();
    for (const user of this.byUser.keys()) {
      this.options.versionsOf(user).then(
        (versions) => {
          for (const { id, version } of versions) this.sendTo([user], invocation("changed", [id, version]));
        },
        (error: unknown) => this.options.onError(error),
      );
    }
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
    if (set === undefined) {
      this.byUser.set(connection.caller.id, (set = new Set()));
      this.peers.follow(connection.caller.id, true);
    }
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
        const { invocationId } = message;
        // Counted as it comes, not as its turn is reached.
        const admitted = message.target !== "Here" || connection.mayMove(this.options.herePerSecond);
        connection.calls = connection.calls
          .then(async () => {
            const outcome = message.streaming
              ? { error: `The method '${message.target}' does not stream.` }
              : await this.invoke(connection, message.target, message.arguments, admitted);
            if (invocationId !== undefined) connection.send(completion(invocationId, outcome));
          })
          .catch((error: unknown) => {
            this.options.onError(error);
            connection.end("The server failed.", true);
          });
      }
    }
  }

  private async invoke(
    connection: Connection,
    target: string,
    args: readonly unknown[],
    admitted: boolean,
  ): Promise<{ result: unknown } | { error: string }> {
    switch (target) {
      case "Presence":
        if (args.length !== 0) return { error: "Presence takes no arguments." };
        return { result: this.presence.snapshot(await this.options.workspacesOf(connection.caller.id)) };
      case "Here":
        return this.here(connection, args, admitted);
      default:
        return { error: `Unknown hub method '${target}'.` };
    }
  }

  private async here(
    connection: Connection,
    args: readonly unknown[],
    admitted: boolean,
  ): Promise<{ result: unknown } | { error: string }> {
    if (args.length !== 2) return { error: "Here takes a workspace id (or null) and a to-do id (or null)." };
    if (!admitted) return { error: `Too many Here calls: at most ${this.options.herePerSecond} a second.` };
    const [workspace, todo] = args;
    if (workspace !== null && !isWorkspaceId(workspace))
      return { error: "The workspace id must be a UUID or null." };
    if (todo !== null && !(typeof todo === "number" && Number.isSafeInteger(todo))) {
      return { error: "The to-do id must be a whole number or null." };
    }
    const members = workspace === null ? [] : await this.options.members(workspace);
    // A connection closed meanwhile has left already.
    if (connection.socket.readyState !== connection.socket.OPEN) return { result: undefined };
    if (workspace !== null && !members.includes(connection.caller.id)) {
      // The caller has left where they were, only not for a place they may be seen in.
      await this.move(connection, null);
      return { error: "That workspace isn't shared with you." };
    }
    await this.move(connection, workspace === null ? null : { user: connection.caller.id, workspace, todo });
    return { result: undefined };
  }

  /** Resolves once the members were told: a `Here` is answered after its snapshot went out. */
  private async move(connection: Connection, entry: PresenceEntry | null): Promise<void> {
    const touched = this.presence.local.set(connection, entry);
    this.peers.moved(touched);
    await Promise.all(
      touched.map((id) =>
        this.options.members(id).then(
          (members) => this.publish(id, members),
          (error: unknown) => this.options.onError(error),
        ),
      ),
    );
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
    if (set?.size === 0) {
      this.byUser.delete(connection.caller.id);
      this.peers.follow(connection.caller.id, false);
    }
    void this.move(connection, null);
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
