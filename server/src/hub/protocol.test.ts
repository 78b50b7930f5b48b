import { describe, expect, it } from "vitest";
import { RecordReader, checkHandshake, completion, parseMessage } from "./protocol.ts";

/** Too deep for JSON.stringify or String() to write out, as a hostile client may send. */
const DEEP = "[".repeat(20_000) + "]".repeat(20_000);

describe("RecordReader", () => {
  it("joins records split across frames and splits frames holding several", () => {
    const reader = new RecordReader(100);
    expect(reader.push('{"a":')).toEqual([]);
    expect(reader.push('1}\u001e{"b":2}\u001e{"c"')).toEqual(['{"a":1}', '{"b":2}']);
    expect(reader.push(":3}\u001e")).toEqual(['{"c":3}']);
  });

  it("gives up on a record past the limit, ended or not", () => {
    expect(new RecordReader(4).push("12345")).toBeNull();
    expect(new RecordReader(4).push("12345\u001e")).toBeNull();
  });
});

describe("handshake", () => {
  it.each([
    ['{"protocol":"json","version":1}', null],
    ['{"protocol":"messagepack","version":1}', "Requested protocol 'messagepack' is not available."],
    ['{"protocol":"json","version":2}', "The server does not support version 2 of the 'json' protocol."],
    ["[]", "The handshake request is not a JSON object."],
    ["{", "The handshake request is not JSON."],
  ])("%s → %s", (record, error) => {
    expect(checkHandshake(record)).toBe(error);
  });

  it("names a value nested thousands deep by its kind (too deep to write out)", () => {
    expect(checkHandshake(`{"protocol":${DEEP},"version":1}`)).toBe(
      "Requested protocol '(a list)' is not available.",
    );
    expect(checkHandshake(`{"protocol":"json","version":{"v":${DEEP}}}`)).toBe(
      "The server does not support version (an object) of the 'json' protocol.",
    );
  });
});

describe("client messages", () => {
  it.each([
    [
      '{"type":1,"invocationId":"7","target":"Here","arguments":[null,null]}',
      { kind: "invocation", invocationId: "7", target: "Here", arguments: [null, null], streaming: false },
    ],
    [
      '{"type":1,"target":"Here","arguments":[],"headers":{"a":"b"}}',
      { kind: "invocation", invocationId: undefined, target: "Here", arguments: [], streaming: false },
    ],
    [
      '{"type":4,"invocationId":"1","target":"Presence","arguments":[]}',
      { kind: "invocation", invocationId: "1", target: "Presence", arguments: [], streaming: true },
    ],
    ['{"type":6}', { kind: "ping" }],
    ['{"type":5,"invocationId":"1"}', { kind: "cancel" }],
    ['{"type":7}', { kind: "close" }],
  ])("takes %s", (record, message) => {
    expect(parseMessage(record)).toEqual(message);
  });

  it.each([
    ["not JSON", "{"],
    ["not an object", "1"],
    ["a completion (this hub asks clients nothing)", '{"type":3,"invocationId":"1"}'],
    ["a stream item", '{"type":2,"invocationId":"1","item":1}'],
    ["an ack (no stateful reconnect)", '{"type":8,"sequenceId":1}'],
    ["an unknown type", '{"type":42}'],
    ["an invocation without a target", '{"type":1,"arguments":[]}'],
    ["an invocation without arguments", '{"type":1,"target":"Here"}'],
    ["a numeric invocation id", '{"type":1,"invocationId":1,"target":"Here","arguments":[]}'],
    ["a huge invocation id", `{"type":1,"invocationId":"${"x".repeat(200)}","target":"Here","arguments":[]}`],
    ["an upload stream", '{"type":1,"invocationId":"1","target":"Here","arguments":[],"streamIds":["s"]}'],
  ])("refuses %s", (_name, record) => {
    expect(parseMessage(record)).toMatchObject({ kind: "error", error: expect.any(String) });
  });

  it.each([
    ["a number", '{"type":42}', "Unexpected message type 42."],
    ["a text", '{"type":"x"}', "Unexpected message type x."],
    ["a list nested thousands deep", `{"type":${DEEP}}`, "Unexpected message type (a list)."],
    ["an object nested thousands deep", `{"type":{"t":${DEEP}}}`, "Unexpected message type (an object)."],
  ])("names an unexpected type that is %s", (_name, record, error) => {
    expect(parseMessage(record)).toEqual({ kind: "error", error });
  });
});

describe("completion", () => {
  it("carries a result, no result for a void method, or an error", () => {
    expect(completion("1", { result: 5 })).toBe('{"type":3,"invocationId":"1","result":5}\u001e');
    expect(completion("1", { result: undefined })).toBe('{"type":3,"invocationId":"1"}\u001e');
    expect(completion("1", { error: "no" })).toBe('{"type":3,"invocationId":"1","error":"no"}\u001e');
  });
});
