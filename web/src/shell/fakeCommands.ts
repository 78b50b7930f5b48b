// What the in-page shell answers to host commands that a test has not answered itself: the answers of
// a program that finds no update and has no changelog marker. Every other command answers null.

// A few release notes in the host's stored layout: one entry a line, CRLF line ends.
const RELEASE_NOTES = [
  "[",
  '  { "version": "0.83", "notes": "Initials of people on a todo now line up with the checkbox and assignee in compact density" },',
  '  { "version": "0.82", "notes": "Fix the tray menu text after closing the window with the keyboard" },',
  '  { "version": "0.81", "notes": "Lower memory use of hidden windows: the quick-add, shortcuts and themes windows now share one web process" },',
  '  { "version": "0.80", "notes": "Fix sign-in when the browser returned to the other loopback address than the one the program listened on first" },',
  '  { "version": "0.53", "notes": "Fix changelog display in collapsed mode" },',
  '  { "version": "0.44", "notes": "Only show new changes after update" },',
  '  { "version": "0.16", "notes": "Add changelog dialog" },',
  '  { "version": "0.11", "notes": "Add app updater" },',
  '  { "version": "0.1", "notes": "Added README.md" }',
  "]",
  "",
].join("\r\n");

export const FAKE_COMMAND_ANSWERS: ReadonlyMap<string, unknown> = new Map<string, unknown>([
  ["check_for_updates", false],
  ["get_desktop_limits", ""],
  ["get_show_changelog_flag", ""],
  ["get_versions_json", RELEASE_NOTES],
]);
