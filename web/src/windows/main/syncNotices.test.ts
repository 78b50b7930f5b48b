import { describe, expect, it, vi } from "vitest";
import { HttpError, NetworkError } from "../../sync/errors";
import { removedNotice, signOutQuestion, syncErrorNotice } from "./syncNotices";

const BASE =
  "Shared workspaces are removed from this tasklark. They stay on the server, and come back when you sign in again.";

describe("sync notices", () => {
  it.each([
    [0, BASE],
    [1, `${BASE} 1 change hasn't synced yet and will be lost.`],
    [3, `${BASE} 3 changes haven't synced yet and will be lost.`],
  ])("signing out with %i unsynced changes", (count, subtitle) => {
    const onConfirm = vi.fn();
    const question = signOutQuestion(count, onConfirm);
    expect(question).toMatchObject({
      title: "Sign out?",
      subtitle,
      confirmLabel: "Sign out",
      isConfirmation: true,
    });
    question.onConfirm?.("", null);
    expect(onConfirm).toHaveBeenCalledOnce();
  });

  it.each([
    ["Ann Lee", "Ann Lee deleted it or removed you from it."],
    [undefined, "Its owner deleted it or removed you from it."],
  ])("the removed notice names the owner %j", (owner, subtitle) => {
    expect(removedNotice("Team", owner)).toMatchObject({
      title: "“Team” is no longer shared with you",
      subtitle,
      isNotification: true,
    });
  });

  it.each([
    [new NetworkError("down"), "Can't reach the tasklark server. Check your connection and try again."],
    [new HttpError(500, "boom"), "The tasklark server couldn't do that (500)."],
  ])("an error notice says what went wrong: %s", (error, subtitle) => {
    expect(syncErrorNotice("Couldn't sign out", error)).toMatchObject({
      title: "Couldn't sign out",
      subtitle,
      iconType: "info",
      isNotification: true,
    });
  });
});
