// REST calls as the page makes them (Node's fetch), and hub connections with the official client.

import { HubConnectionBuilder, LogLevel } from "@microsoft/signalr";
import type { HubConnection } from "@microsoft/signalr";

export interface Answer {
  readonly status: number;
  readonly body: unknown;
  readonly headers: Headers;
}

export async function call(
  base: string,
  method: string,
  path: string,
  options: { token?: string; body?: unknown; rawBody?: string; headers?: Record<string, string> } = {},
): Promise<Answer> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token !== undefined) headers["Authorization"] = `Bearer ${options.token}`;
  let body: string | undefined;
  if (options.rawBody !== undefined || options.body !== undefined) {
    headers["Content-Type"] ??= "application/json";
    body = options.rawBody ?? JSON.stringify(options.body);
  }
  const response = await fetch(base + "/api" + path, {
    method,
    headers,
    ...(body === undefined ? {} : { body }),
  });
  const text = await response.text();
  let parsed: unknown = text;
  try {
    parsed = text === "" ? undefined : JSON.parse(text);
  } catch {
    // not JSON: keep the text
  }
  return { status: response.status, body: parsed, headers: response.headers };
}

/** A random lower-case UUID, as the page makes them. */
export const newId = (): string => crypto.randomUUID();

export function hubConnection(base: string, token: () => string | Promise<string>): HubConnection {
  return new HubConnectionBuilder()
    .withUrl(base + "/api/changes", { accessTokenFactory: token, withCredentials: false })
    .configureLogging(LogLevel.None)
    .build();
}

/** Collects what arrives for one hub method, and waits for a state of it (never for a time). */
export class Inbox<T extends unknown[]> {
  readonly items: T[] = [];
  private waiters: { test: (items: readonly T[]) => boolean; done: () => void }[] = [];

  constructor(connection: HubConnection, method: string) {
    connection.on(method, (...args: unknown[]) => {
      this.items.push(args as T);
      this.waiters = this.waiters.filter((waiter) => {
        if (!waiter.test(this.items)) return true;
        waiter.done();
        return false;
      });
    });
  }

  until(test: (items: readonly T[]) => boolean): Promise<readonly T[]> {
    if (test(this.items)) return Promise.resolve(this.items);
    return new Promise((done) => this.waiters.push({ test, done: () => done(this.items) }));
  }
}
