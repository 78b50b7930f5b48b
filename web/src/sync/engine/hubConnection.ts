// The hub connection: the official SignalR client with the engine's settings, seen by the engine only
// through the few members it uses, so tests can stand in for it where they need control of timing.

import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from "@microsoft/signalr";
import { RETRY_DELAY_MS } from "./engineTypes";

export type HubLike = Pick<
  HubConnection,
  "on" | "onclose" | "onreconnecting" | "onreconnected" | "start" | "stop" | "invoke" | "state"
>;

export type CreateHub = (url: string, accessToken: () => Promise<string>) => HubLike;

/** 1, 2, 4, 8, 16 seconds, then 30 seconds for ever. */
export function reconnectDelay(failedAttempts: number): number {
  return Math.min(RETRY_DELAY_MS, 1000 * 2 ** failedAttempts);
}

/** The hub client as the page uses it; tools that stop hubs by the hundred may quiet its log. */
export function signalRHub(logLevel: LogLevel = LogLevel.Warning): CreateHub {
  return (url, accessToken) =>
    new HubConnectionBuilder()
      .withUrl(url, { accessTokenFactory: accessToken, withCredentials: false })
      .withAutomaticReconnect({
        nextRetryDelayInMilliseconds: (context) => reconnectDelay(context.previousRetryCount),
      })
      .configureLogging(logLevel)
      .build();
}

export const createSignalRHub: CreateHub = signalRHub();

export function isConnected(hub: HubLike | null): boolean {
  return hub?.state === HubConnectionState.Connected;
}
