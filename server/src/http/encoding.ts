// Compressed answers, negotiated through Accept-Encoding: brotli where the client takes it (browsers and
// WebKit do), else gzip, else none. A workspace's answer is the same text for every member who pulls
// that version, so its compressed bytes are made once and kept with the text.

import { promisify } from "node:util";
import { brotliCompress, brotliCompressSync, constants, gzip, gzipSync } from "node:zlib";
import type { BrotliOptions, ZlibOptions } from "node:zlib";

export type Encoding = "br" | "gzip" | "identity";

/** Smaller answers go as they are: their compressed form would save less than its headers and time. */
export const MIN_COMPRESSED_BYTES = 1024;
/**
 * Smaller answers are compressed at once on the main thread: a few dozen µs, less than handing them to
 * the thread pool costs. Larger ones (a workspace of thousands of to-dos takes a millisecond or more)
 * are compressed in the pool while requests go on.
 */
export const MAX_INLINE_BYTES = 64 * 1024;

const brotli = promisify(brotliCompress);
const gzipped = promisify(gzip);

/** The encoding to answer with, from the request's Accept-Encoding (q-values honoured, `*` too). */
export function chooseEncoding(header: string | undefined): Encoding {
  if (header === undefined) return "identity";
  const weights = new Map<string, number>();
  for (const part of header.split(",")) {
    const [name = "", ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((param) => /^\s*q=([0-9.]+)\s*$/.exec(param)?.[1]).find((v) => v !== undefined);
    const weight = q === undefined ? 1 : Number(q);
    if (name !== "" && Number.isFinite(weight)) weights.set(name.trim(), weight);
  }
  const weightOf = (name: string): number => weights.get(name) ?? weights.get("*") ?? 0;
  const brWeight = weightOf("br");
  const gzipWeight = Math.max(weightOf("gzip"), weights.get("x-gzip") ?? 0);
  if (brWeight > 0 && brWeight >= gzipWeight) return "br";
  if (gzipWeight > 0) return "gzip";
  return "identity";
}

const GZIP: ZlibOptions = { level: 6 };

// Quality 4: nearly the ratio of the slower qualities on JSON at a fraction of their time.
const brotliOptions = (bytes: number): BrotliOptions => ({
  params: {
    [constants.BROTLI_PARAM_QUALITY]: 4,
    [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
    [constants.BROTLI_PARAM_SIZE_HINT]: bytes,
  },
});

function compress(text: Buffer, encoding: "br" | "gzip"): Promise<Buffer> {
  if (text.length <= MAX_INLINE_BYTES) {
    return Promise.resolve(
      encoding === "gzip" ? gzipSync(text, GZIP) : brotliCompressSync(text, brotliOptions(text.length)),
    );
  }
  return encoding === "gzip" ? gzipped(text, GZIP) : brotli(text, brotliOptions(text.length));
}

/** A JSON answer and its compressed forms, each made on first use. */
export class EncodedText {
  private readonly forms = new Map<"br" | "gzip", Promise<Buffer>>();

  constructor(readonly json: string) {}

  /** What to send for a client that accepts `encoding`: the body and the encoding it is in. */
  async body(encoding: Encoding): Promise<{ body: Buffer | string; encoding: Encoding }> {
    if (encoding === "identity" || this.json.length < MIN_COMPRESSED_BYTES) {
      return { body: this.json, encoding: "identity" };
    }
    let form = this.forms.get(encoding);
    if (form === undefined) {
      form = compress(Buffer.from(this.json), encoding);
      this.forms.set(encoding, form);
    }
    return { body: await form, encoding };
  }
}
