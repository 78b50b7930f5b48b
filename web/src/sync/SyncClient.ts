// The page's REST client of the sync server and its glue to the host's sign-in commands. It retries
// nothing, logs nothing and shows nothing: every failure reaches the caller as one of the kinds in
// errors.ts.

import { invoke as shellInvoke } from "../shell";
import type { Account } from "../views/common/syncState";
import { hostAccount } from "./hostAccount";
import {
  BadAnswerError,
  HttpError,
  NetworkError,
  NoAnswerInTimeError,
  SignInConfigError,
  SignInRequiredError,
} from "./errors";
import { SYNC_SERVER_BASE, trimBase } from "./serverBase";
import { readSignInSettings } from "./signInSettings";
import { makeSyncApi, type SyncApi } from "./syncApi";
import { utf8Bytes } from "./utf8Bytes";

/**
 * A request that receives nothing for this long is a network failure, so a hung server never holds a
 * caller; a slow answer that keeps coming is waited for, however long it takes as a whole.
 */
export const NO_PROGRESS_MS = 30_000;
/**
 * The page cannot see a body's upload progress: before the answer starts, a request body is given the
 * time it takes at this slow rate on top of the no-progress limit.
 */
export const UPLOAD_BYTES_PER_SECOND = 8 * 1024;

export type Invoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;
export type Fetch = (input: string, init: RequestInit) => Promise<Response>;
export type Method = "GET" | "POST" | "PUT" | "DELETE";

export interface SyncClientOptions {
  /** The server's base address; the build setting when not given. */
  readonly base?: string;
  readonly fetch?: Fetch;
  /** The host command call; the shell's when not given. */
  readonly invoke?: Invoke;
  /** The time limits; NO_PROGRESS_MS and UPLOAD_BYTES_PER_SECOND when not given. */
  readonly limits?: TimeLimits;
}

export interface TimeLimits {
  readonly noProgressMs: number;
  readonly uploadBytesPerSecond: number;
}

interface Exchange {
  readonly status: number;
  readonly ok: boolean;
  /** "" when the body of a refusal could not be read. */
  readonly body: string;
}

export class SyncClient {
  readonly base: string;
  readonly api: SyncApi;
  private readonly fetch: Fetch;
  private readonly invoke: Invoke;
  private readonly limits: TimeLimits;

  constructor(options: SyncClientOptions = {}) {
    this.limits = options.limits ?? {
      noProgressMs: NO_PROGRESS_MS,
      uploadBytesPerSecond: UPLOAD_BYTES_PER_SECOND,
    };
    this.base = trimBase(options.base ?? SYNC_SERVER_BASE);
    // Called unbound: the browser's fetch refuses any other `this`.
    this.fetch = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.invoke = options.invoke ?? ((name, args) => shellInvoke(name, args));
    this.api = makeSyncApi((method, path, body) => this.apiRequest(method, path, body));
  }

  /** The signed-in account, or null. A failure arrives as the host's error text. */
  fetchAccount(): Promise<Account | null> {
    return hostAccount(this.invoke);
  }

  /** Asks the server for the sign-in settings, checks them, and signs in through the host. */
  async signInWithServerConfig(): Promise<Account> {
    const answer = await this.exchange(`${this.base}/api/config`, { method: "GET" });
    if (!answer.ok) throw new SignInConfigError(answer.status, "Couldn't load the sign-in settings");
    let parsed: unknown;
    try {
      parsed = JSON.parse(answer.body);
    } catch {
      throw new SignInConfigError(null, "they are not JSON");
    }
    const settings = readSignInSettings(parsed);
    return (await this.invoke("auth_sign_in", { ...settings })) as Account;
  }

  /** A failure arrives as the host's error text. */
  async signOutOfHost(): Promise<void> {
    await this.invoke("auth_sign_out");
  }

  /** The access token for one request (and the hub's token source). */
  async getAccessToken(): Promise<string> {
    let token: unknown;
    try {
      token = await this.invoke("auth_token");
    } catch (error) {
      if (error === "signin_required") throw new SignInRequiredError();
      throw new Error(
        typeof error === "string" ? error : error instanceof Error ? error.message : String(error),
      );
    }
    if (typeof token !== "string" || token === "") throw new Error("The host answered no access token");
    return token;
  }

  /** One authorised request; resolves with the parsed answer, or undefined for 204. */
  async apiRequest(method: Method, path: string, body?: unknown): Promise<unknown> {
    const token = await this.getAccessToken();
    const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
    const init: RequestInit = { method, headers };
    if (body !== undefined) {
      headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    const answer = await this.exchange(`${this.base}/api${path}`, init);
    if (!answer.ok) throw new HttpError(answer.status, answer.body);
    if (answer.status === 204) return undefined;
    try {
      return JSON.parse(answer.body) as unknown;
    } catch {
      throw new BadAnswerError(`The tasklark server's answer to ${method} ${path} is not JSON`);
    }
  }

  /** The request and its answer, each part in time; no answer at all is a NetworkError. */
  private async exchange(url: string, init: RequestInit): Promise<Exchange> {
    const controller = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stalled = "";
    const limit = (ms: number, message: string) => {
      clearTimeout(timer);
      stalled = message;
      timer = setTimeout(() => controller.abort(), ms);
    };
    const networkError = (error: unknown, otherwise: string): NetworkError =>
      controller.signal.aborted
        ? new NoAnswerInTimeError(stalled, { cause: error })
        : new NetworkError(otherwise, { cause: error });
    const upload = typeof init.body === "string" ? utf8Bytes(init.body) : 0;
    const { noProgressMs, uploadBytesPerSecond } = this.limits;
    limit(
      noProgressMs + Math.ceil((upload * 1000) / uploadBytesPerSecond),
      `no answer within ${noProgressMs / 1000} s`,
    );
    try {
      let response: Response;
      try {
        response = await this.fetch(url, { ...init, signal: controller.signal });
      } catch (error) {
        throw networkError(error, error instanceof Error ? error.message : String(error));
      }
      const progress = () => limit(noProgressMs, `the answer stalled for ${noProgressMs / 1000} s`);
      progress();
      let body: string;
      try {
        body = await readText(response, progress);
      } catch (error) {
        // A refusal keeps its status; an answer without its body is no answer.
        if (!response.ok) body = "";
        else throw networkError(error, "the answer was cut off");
      }
      return { status: response.status, ok: response.ok, body };
    } finally {
      clearTimeout(timer);
    }
  }
}

/** The answer's text, read piece by piece; `progress` runs for every piece that arrives. */
async function readText(response: Response, progress: () => void): Promise<string> {
  const stream = response.body;
  if (stream === null) return response.text();
  const reader = stream.getReader();
  const decoder = new TextDecoder();
  let text = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    progress();
    text += decoder.decode(value, { stream: true });
  }
}
