import { HttpError, LIMIT_STATUS, NetworkError, SignInConfigError, SignInRequiredError } from "./errors";

/** The one-line user text for any failure of the sync client or the sync engine. */
export function describeSyncError(error: unknown): string {
  if (error instanceof SignInRequiredError) return "Your sign-in has expired. Sign in again from the ⋯ menu.";
  if (error instanceof SignInConfigError) {
    return error.status === null
      ? `The tasklark server's sign-in settings aren't usable: ${error.message}.`
      : `Couldn't load the sign-in settings from the tasklark server (${error.status}).`;
  }
  if (error instanceof HttpError) {
    if (error.status === 403) {
      return "You're not allowed to do that. Only the owner can, and only members of the velmora group can use sharing.";
    }
    if (error.status === 404) return "This workspace isn't shared with you anymore.";
    if (error.status === LIMIT_STATUS && error.reason !== "") return error.reason;
    return `The tasklark server couldn't do that (${error.status}).`;
  }
  if (error instanceof NetworkError)
    return "Can't reach the tasklark server. Check your connection and try again.";
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}
