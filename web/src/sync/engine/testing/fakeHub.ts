// A hub connection the tests drive by hand: starts that succeed or fail as scripted, server events,
// dropped and restored connections, and a record of every invocation.

import { HubConnectionState } from "@microsoft/signalr";
import type { HubLike } from "../hubConnection";

type Handler = (...args: unknown[]) => void;
type Callback = (error?: Error) => void;

export class FakeHub implements HubLike {
  state: HubConnectionState = HubConnectionState.Disconnected;
  readonly invocations: unknown[][] = [];
  starts = 0;
  stopped = false;
  /** Answers `start` with a failure while set. */
  failStart = false;
  /** Per hub method: what `invoke` answers. */
  readonly answers = new Map<string, (...args: unknown[]) => Promise<unknown>>();
  private readonly handlers = new Map<string, Handler[]>();
  private readonly closed: Callback[] = [];
  private readonly reconnecting: Callback[] = [];
  private readonly reconnected: ((connectionId?: string) => void)[] = [];

  constructor(
    readonly url: string,
    readonly accessToken: () => Promise<string>,
  ) {}

  on(method: string, handler: Handler): void {
    this.handlers.set(method, [...(this.handlers.get(method) ?? []), handler]);
  }

  onclose(callback: Callback): void {
    this.closed.push(callback);
  }

  onreconnecting(callback: Callback): void {
    this.reconnecting.push(callback);
  }

  onreconnected(callback: (connectionId?: string) => void): void {
    this.reconnected.push(callback);
  }

  start(): Promise<void> {
    this.starts += 1;
    if (this.failStart) return Promise.reject(new Error("the hub did not start"));
    this.state = HubConnectionState.Connected;
    return Promise.resolve();
  }

  stop(): Promise<void> {
    this.stopped = true;
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.closed) callback();
    return Promise.resolve();
  }

  invoke<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
    this.invocations.push([method, ...args]);
    const answer = this.answers.get(method);
    return (
      answer ? answer(...args) : Promise.resolve(method === "Presence" ? { seq: 0, people: [] } : null)
    ) as Promise<T>;
  }

  /** A server-to-client call. */
  emit(method: string, ...args: unknown[]): void {
    for (const handler of this.handlers.get(method) ?? []) handler(...args);
  }

  loseConnection(): void {
    this.state = HubConnectionState.Reconnecting;
    for (const callback of this.reconnecting) callback();
  }

  restoreConnection(): void {
    this.state = HubConnectionState.Connected;
    for (const callback of this.reconnected) callback();
  }

  /** The server ended the connection without allowing reconnection. */
  close(): void {
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.closed) callback();
  }

  calls(method: string): unknown[][] {
    return this.invocations.filter(([name]) => name === method).map(([, ...args]) => args);
  }
}
