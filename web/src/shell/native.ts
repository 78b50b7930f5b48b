import type { ShellEvent, ShellOp, Transport } from "./transport";

// What the host puts into every page before its script runs (a user script at document start).
export interface NativeBoot {
  readonly label: string;
  /** Replaced by the transport; until then the boot script queues what arrives. */
  dispatch: (event: ShellEvent) => void;
  readonly queue?: ShellEvent[];
  /** Values a test program hands its pages in place of their build settings. */
  readonly values?: { readonly syncServerBase?: unknown };
}

interface ReplyingHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    __TASKLARK_NATIVE__?: NativeBoot;
    webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  }
}

export function nativeBoot(): NativeBoot | undefined {
  return typeof window === "undefined" ? undefined : window.__TASKLARK_NATIVE__;
}

/** The reply is JSON text: {"ok": value} or {"err": "text"}. */
function decodeReply(reply: unknown): unknown {
  if (typeof reply !== "string") throw "malformed reply from the host";
  const parsed = JSON.parse(reply) as { ok?: unknown; err?: unknown };
  if (typeof parsed.err === "string") throw parsed.err;
  return parsed.ok ?? null;
}

export function nativeTransport(boot: NativeBoot): Transport {
  const handler = window.webkit?.messageHandlers?.tasklark;
  return {
    label: boot.label,
    async call(op: ShellOp, args: Record<string, unknown>) {
      if (!handler) throw "the host's message handler is missing";
      let reply: unknown;
      try {
        reply = await handler.postMessage(JSON.stringify({ op, args }));
      } catch (error) {
        throw error instanceof Error ? error.message : String(error);
      }
      return decodeReply(reply);
    },
    setEventSink(sink) {
      const pending = boot.queue?.splice(0) ?? [];
      boot.dispatch = sink;
      for (const event of pending) sink(event);
    },
  };
}
