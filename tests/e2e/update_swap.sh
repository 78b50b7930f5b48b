#!/usr/bin/env bash
# An update killed right after its new file took the program's name, on a virtual display with a
# window manager. The update host (0.80.0) at app/tasklark is offered the test program, which answers
# its start-up check but stops at start here (its sync server address is refused). The install is
# killed (SIGKILL) just after the rename: the new program never came up. The next start of
# app/tasklark puts the old file back and runs it: its window comes up, its check works, and nothing
# but the changelog marker is left beside it.
# Usage: update_swap.sh <update host> <tasklark-test> <minisign> <output folder>
set -uo pipefail
host=$1 newer=$2 minisign=$3
out=$4/run-$$
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/update_endpoint.sh"

cp "$newer" "$out/files/tasklark" && sign tasklark
manifest 0.83.0 tasklark >"$out/files/tasklark.json"
program=$out/app/tasklark
cp "$host" "$program"
export TASKLARK_TEST_SYNC_SERVER_BASE=http://refused.invalid
export TASKLARK_TEST_UPDATE_ENDPOINT=$base/files/tasklark.json

xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1 newer=$2 host=$3
  openbox >"$out/openbox.log" 2>&1 &
  beside() { ls -A "$(dirname "$program")" | grep -vx tasklark | tr "\n" " "; }
  has_window() { [[ -n $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) ]]; }

  "$newer" --version >/dev/null && ! timeout 60 "$newer" 2>"$out/broken.stderr" &&
    note "the new program answers its check but stops at start"
  TASKLARK_TEST_UPDATE_KILL_AT=swapped timeout 120 "$program" >"$out/killed.txt" 2>"$out/killed.stderr"
  note "killed: exit $?"
  cmp -s "$program" "$newer" && note "killed: the new file has the name"

  # Its check only: a go file that never comes keeps it from updating again.
  TASKLARK_TEST_UPDATE_GO=$out/never "$program" >"$out/next.txt" 2>"$out/next.stderr" & pid=$!
  wait_until 60 has_window tasklark-update-host && note "next: the old program came up"
  wait_until 30 grep -q "^check " "$out/next.txt"
  note "next: $(grep "^check " "$out/next.txt")"
  cmp -s "$program" "$host" && note "next: the old file is back"
  note "next: beside: $(beside)"
  kill $pid; wait $pid 2>/dev/null
' "$program" "$out" "$out/files/tasklark" "$host" 2>/dev/null

failures=0
expect "the new program answers its check but stops at start"
expect "killed: exit 137"
expect "killed: the new file has the name"
expect "next: the old program came up"
expect 'next: check {"ok":true}'
expect "next: the old file is back"
expect "next: beside: .show-changelog "
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; echo "--- next stderr"; tail -5 "$out/next.stderr"; fi
exit $failures
