// The hub connection: the official SignalR client with the engine's settings, seen by the engine only
// through the few members it uses, so tests can stand in for it where they need control of timing.
// The client is a chunk of its own, fetched when a hub is first started: a user who never signs in
// never loads it.

import type { HubConnection, HubConnectionState, LogLevel } from "@microsoft/signalr";
import { RETRY_DELAY_MS } from "./engineTypes";
import { lazyHub } from "./lazyHub";

export type HubLike = Pick<
  HubConnection,
  "on" | "onclose" | "onreconnecting" | "onreconnected" | "start" | "stop" | "invoke" | "state"
>;

export type CreateHub = (url: string, accessToken: () => Promise<string>) => HubLike;

/** 1, 2, 4, 8, 16 seconds, then 30 seconds for ever. */
export function reconnectDelay(failedAttempts: number): number {
  return Math.min(RETRY_DELAY_MS, 1000 * 2 ** failedAttempts);
}

/** The hub client as the page uses it (its log at Warning); tools that stop hubs by the hundred may quiet it. */
export function signalRHub(logLevel?: LogLevel): CreateHub {
  return (url, accessToken) =>
    lazyHub(async () => {
      const signalr = await import("@microsoft/signalr");
      return new signalr.HubConnectionBuilder()
        .withUrl(url, { accessTokenFactory: accessToken, withCredentials: false })
        .withAutomaticReconnect({
          nextRetryDelayInMilliseconds: (context) => reconnectDelay(context.previousRetryCount),
        })
        .configureLogging(logLevel ?? signalr.LogLevel.Warning)
        .build();
    });
}

export const createSignalRHub: CreateHub = signalRHub();

const CONNECTED: `${HubConnectionState.Connected}` = "Connected";

export function isConnected(hub: HubLike | null): boolean {
  return hub?.state === CONNECTED;
}
