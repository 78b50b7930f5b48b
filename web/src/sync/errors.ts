// The kinds of failure of the sync client. The sync engine tells them apart by class; describeSyncError
// turns each into the line a user reads.

/** The server answered with a status outside 200-299; the message is the answer's body text. */
export class HttpError extends Error {
  override readonly name = "HttpError";
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }

  /** The server's own words in a refusal ({"error": text}), else its whole answer. */
  get reason(): string {
    try {
      const body = JSON.parse(this.message) as unknown;
      if (typeof body === "object" && body !== null && "error" in body && typeof body.error === "string")
        return body.error;
    } catch {
      // Not JSON: the text as it came.
    }
    return this.message;
  }
}

/** The status of a refusal whose words are for the user: a cap of what one person may be given. */
export const LIMIT_STATUS = 422;

/** The host has no usable session: its token command failed with "signin_required". */
export class SignInRequiredError extends Error {
  override readonly name = "SignInRequiredError";
  constructor() {
    super("signin_required");
  }
}

/** No HTTP answer at all: the request could not be made, was cut off, or got no answer in time. */
export class NetworkError extends Error {
  override readonly name = "NetworkError";
}

/** A NetworkError of a request that got no answer within its time limit. */
export class NoAnswerInTimeError extends NetworkError {}

/**
 * The sign-in settings could not be had from the server: `status` for an answer outside 200-299, null
 * when the answer came but is not a usable settings object (the message says what is wrong with it).
 */
export class SignInConfigError extends Error {
  override readonly name = "SignInConfigError";
  constructor(
    readonly status: number | null,
    message: string,
  ) {
    super(message);
  }
}

/** A 2xx answer that is not JSON, or not the record the call answers. */
export class BadAnswerError extends Error {
  override readonly name = "BadAnswerError";
}
