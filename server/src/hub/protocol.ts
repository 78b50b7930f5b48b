// The SignalR JSON hub protocol, version 1: records ended by 0x1E, the handshake, and the messages this
// hub takes from clients. Pure: no sockets here.

export const RECORD_SEPARATOR = "\u001e";

export const MessageType = {
  Invocation: 1,
  StreamItem: 2,
  Completion: 3,
  StreamInvocation: 4,
  CancelInvocation: 5,
  Ping: 6,
  Close: 7,
  Ack: 8,
  Sequence: 9,
} as const;

/** Longest invocation id taken from a client; a longer one ends the connection. */
const MAX_INVOCATION_ID = 128;

/** Splits a stream of text into records. A record may span frames; a frame may hold several records. */
export class RecordReader {
  private partial = "";

  constructor(private readonly maxRecordChars: number) {}

  /** The complete records of the text so far, or null when a record grows past the limit. */
  push(text: string): string[] | null {
    const parts = (this.partial + text).split(RECORD_SEPARATOR);
    this.partial = parts.pop() ?? "";
    if (this.partial.length > this.maxRecordChars) return null;
    if (parts.some((part) => part.length > this.maxRecordChars)) return null;
    return parts;
  }
}

export function frame(message: unknown): string {
  return JSON.stringify(message) + RECORD_SEPARATOR;
}

export const PING_FRAME = frame({ type: MessageType.Ping });

/**
 * A client's value as an error text may name it: a primitive as written, anything else by its kind
 * (an array or object may nest thousands of levels deep, too deep to write out).
 */
function shown(value: unknown): string {
  if (typeof value === "string") return value.length > 64 ? `${value.slice(0, 64)}…` : value;
  if (value === null || typeof value !== "object") return String(value);
  return Array.isArray(value) ? "(a list)" : "(an object)";
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Checks the first record of a connection: an error text for the client, or null when it is accepted. */
export function checkHandshake(record: string): string | null {
  let message: unknown;
  try {
    message = JSON.parse(record);
  } catch {
    return "The handshake request is not JSON.";
  }
  if (!isRecord(message)) return "The handshake request is not a JSON object.";
  if (message["protocol"] !== "json") {
    return `Requested protocol '${shown(message["protocol"])}' is not available.`;
  }
  if (message["version"] !== 1)
    return `The server does not support version ${shown(message["version"])} of the 'json' protocol.`;
  return null;
}

export type ClientMessage =
  | {
      readonly kind: "invocation";
      readonly invocationId: string | undefined;
      readonly target: string;
      readonly arguments: readonly unknown[];
      readonly streaming: boolean;
    }
  | { readonly kind: "ping" }
  | { readonly kind: "cancel" }
  | { readonly kind: "close" }
  /** A record that breaks the protocol: the connection ends with this text. */
  | { readonly kind: "error"; readonly error: string };

export function parseMessage(record: string): ClientMessage {
  let message: unknown;
  try {
    message = JSON.parse(record);
  } catch {
    return { kind: "error", error: "A message is not JSON." };
  }
  if (!isRecord(message)) return { kind: "error", error: "A message is not a JSON object." };
  switch (message["type"]) {
    case MessageType.Invocation:
    case MessageType.StreamInvocation: {
      const streaming = message["type"] === MessageType.StreamInvocation;
      const { invocationId, target } = message;
      const args = message["arguments"];
      if (
        invocationId !== undefined &&
        (typeof invocationId !== "string" || invocationId.length > MAX_INVOCATION_ID)
      ) {
        return { kind: "error", error: "An invocation id must be a short text." };
      }
      if (streaming && invocationId === undefined)
        return { kind: "error", error: "A stream invocation needs an id." };
      if (typeof target !== "string") return { kind: "error", error: "An invocation needs a target." };
      if (!Array.isArray(args)) return { kind: "error", error: "An invocation needs an arguments array." };
      // Upload streams are not offered by this hub; the client would wait for items we never read.
      if (
        message["streamIds"] !== undefined &&
        !(Array.isArray(message["streamIds"]) && message["streamIds"].length === 0)
      ) {
        return { kind: "error", error: "This hub takes no streams." };
      }
      return { kind: "invocation", invocationId, target, arguments: args, streaming };
    }
    case MessageType.Ping:
      return { kind: "ping" };
    case MessageType.CancelInvocation:
      return { kind: "cancel" };
    case MessageType.Close:
      return { kind: "close" };
    default:
      // Completions and stream items answer invocations with ids, which this hub never sends; Ack and
      // Sequence belong to stateful reconnect, which negotiate does not offer.
      return { kind: "error", error: `Unexpected message type ${shown(message["type"])}.` };
  }
}

export function invocation(target: string, args: readonly unknown[]): string {
  return frame({ type: MessageType.Invocation, target, arguments: args });
}

export function completion(invocationId: string, outcome: { result: unknown } | { error: string }): string {
  if ("error" in outcome) return frame({ type: MessageType.Completion, invocationId, error: outcome.error });
  if (outcome.result === undefined) return frame({ type: MessageType.Completion, invocationId });
  return frame({ type: MessageType.Completion, invocationId, result: outcome.result });
}

export function closeFrame(error: string | undefined, allowReconnect: boolean): string {
  return frame({ type: MessageType.Close, ...(error === undefined ? {} : { error }), allowReconnect });
}
