import { describe, expect, it } from "vitest";
import { describeSyncError } from "./describeSyncError";
import { BadAnswerError, HttpError, NetworkError, SignInConfigError, SignInRequiredError } from "./errors";

describe("describeSyncError", () => {
  it.each<[string, unknown, string]>([
    [
      "an expired sign-in",
      new SignInRequiredError(),
      "Your sign-in has expired. Sign in again from the ⋯ menu.",
    ],
    [
      "a 403",
      new HttpError(403, "not the owner"),
      "You're not allowed to do that. Only the owner can, and only members of the velmora group can use sharing.",
    ],
    ["a 404", new HttpError(404, ""), "This workspace isn't shared with you anymore."],
    ["a 500", new HttpError(500, "boom"), "The tasklark server couldn't do that (500)."],
    ["a 400", new HttpError(400, "ops[0] must be an object"), "The tasklark server couldn't do that (400)."],
    [
      "a cap of what one person may be given, in the server's words",
      new HttpError(422, JSON.stringify({ error: "Bo Baker has 100 workspaces shared with them already." })),
      "Bo Baker has 100 workspaces shared with them already.",
    ],
    [
      "a refused sign-in settings request, even a 404",
      new SignInConfigError(404, "Couldn't load the sign-in settings"),
      "Couldn't load the sign-in settings from the tasklark server (404).",
    ],
    [
      "unusable sign-in settings",
      new SignInConfigError(null, "clientId must be a non-empty text"),
      "The tasklark server's sign-in settings aren't usable: clientId must be a non-empty text.",
    ],
    [
      "a network failure",
      new NetworkError("no answer within 30 s"),
      "Can't reach the tasklark server. Check your connection and try again.",
    ],
    ["an answer that is not JSON", new BadAnswerError("not JSON"), "not JSON"],
    [
      "any other error",
      new Error("The identity platform refused the refresh"),
      "The identity platform refused the refresh",
    ],
    ["a host's error text", "The sign-in was cancelled", "The sign-in was cancelled"],
  ])("%s", (_name, error, text) => {
    expect(describeSyncError(error)).toBe(text);
  });
});
