// What the user is told when the to-do list cannot be kept on disk or read at start: what is wrong
// and what to do, in one line.

import type { StartProblem } from "./keptStorage";
import { MAX_DEPTH } from "./repair";

export interface SaveNotice {
  readonly title: string;
  readonly subtitle: string;
}

/** The folder of the file the host names in its words ("<path>: <reason>"), or none. */
function folderIn(error: string): string | undefined {
  const path = /(\/[^:]*\/)[^/:]+:/.exec(error)?.[1];
  return path?.replace(/\/$/, "");
}

/** A write of the kept keys the host could not keep; the change stays in memory and goes again. */
export function hostTroubleNotice(error: string): SaveNotice {
  const title = "Changes not saved yet";
  if (/no space left/i.test(error))
    return {
      title,
      subtitle:
        "The disk is full. Free some space and keep tasklark open: it saves your changes as soon as it can.",
    };
  if (/read-only file system|permission denied|operation not permitted/i.test(error)) {
    const folder = folderIn(error);
    return {
      title,
      subtitle: `tasklark cannot write to ${folder ?? "its data folder"}. Make it writable and keep tasklark open: it saves your changes as soon as it can.`,
    };
  }
  return {
    title,
    subtitle: `tasklark could not save your changes (${error}). Keep it open: it tries again.`,
  };
}

/** Local storage refused a view setting; the to-dos themselves are kept by the host. */
export const LOCAL_STORAGE_FULL_NOTICE: SaveNotice = {
  title: "Settings not saved",
  subtitle:
    "The web engine's storage is full: folded lists and groups come back as they were at the next start.",
};

export function startProblemNotice(problem: StartProblem): SaveNotice {
  const title = "Part of the saved data could not be read";
  if (problem.setAside !== undefined)
    return {
      title,
      subtitle: problem.listFound
        ? `The ${problem.setAside === "host" ? "program's" : "web engine's"} copy of the to-do list is damaged: tasklark shows its other copy and keeps the damaged one as page-store/workspacesBackup.`
        : "The saved to-do list is damaged: tasklark starts with an empty list and keeps the damaged one as page-store/workspacesBackup.",
    };
  return {
    title,
    subtitle: `tasklark's own copy of the to-do list could not be read (${problem.hostError ?? ""}): it shows the web engine's copy.`,
  };
}

/** The start found to-dos nested deeper than any list may: they are at the deepest level now. */
export function movedUpNotice(count: number): SaveNotice {
  const many = count === 1 ? "1 to-do was" : `${count.toLocaleString("en-US")} to-dos were`;
  return {
    title: "Some to-dos were moved up",
    subtitle: `${many} saved nested deeper than ${MAX_DEPTH} levels: tasklark put them at level ${MAX_DEPTH}, in the same order. Nothing was removed; the list as it was is kept as page-store/workspacesBackup.`,
  };
}
