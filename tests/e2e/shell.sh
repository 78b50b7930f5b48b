#!/usr/bin/env bash
# End-to-end test of the shell on a virtual display: the test page's checks, local storage across a
# restart, two copies side by side, exit status 0, and a screenshot of the shown window.
# Usage: shell.sh <test host> <output folder>
set -uo pipefail
host=$1
# Each run has its own folder: other runs of the same build may be under way.
out=$2/run-$$
source "$(dirname "$0")/common.sh"
failures=0

expect() { # file pattern
  if ! grep -qxF -- "$2" "$1"; then
    echo "FAIL: $1 lacks line: $2"
    failures=$((failures + 1))
  fi
}

session() { # runs the rest of the arguments on a fresh display and session bus
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$@" 2>>"$out/stderr.log"
}

session "$host" once >"$out/first.txt"
status=$?
[[ $status == 0 ]] || { echo "FAIL: first run ended with status $status"; failures=$((failures + 1)); }
for line in 'label main' 'ping {"from":"main","pong":2}' \
  'refused operation window:set_title is not allowed for window main' \
  'unknown Command nothing not found' 'order 1,2,3' 'count 1' 'visible true' \
  'event {"name":"hello","payload":{"a":1},"source":"main"}' 'favicon failed' 'ready'; do
  expect "$out/first.txt" "$line"
done

session "$host" once >"$out/second.txt"
expect "$out/second.txt" 'count 2'

# Two copies at once, each with its own window, held until both are counted; a screenshot of both.
session bash -c '
  source "$E2E_WAIT"
  "$0" hold "$1/release" >"$1/copy-a.txt" & a=$!
  "$0" hold "$1/release" >"$1/copy-b.txt" & b=$!
  ready() { grep -q ready "$1/copy-a.txt" && grep -q ready "$1/copy-b.txt"; }
  windows() { xdotool search --onlyvisible --name "^tasklark-e2e$" | wc -l; }
  wait_until 90 ready "$1" 2>/dev/null
  wait_until 30 test "$(windows)" -ge 2
  windows >"$1/windows.txt"
  import -window root "$1/screenshot.png"
  touch "$1/release"
  wait $a; echo "a $?" >>"$1/status.txt"
  wait $b; echo "b $?" >>"$1/status.txt"
' "$host" "$out"
expect "$out/copy-a.txt" 'ready'
expect "$out/copy-b.txt" 'ready'
expect "$out/windows.txt" '2'
expect "$out/status.txt" 'a 0'
expect "$out/status.txt" 'b 0'
[[ -s $out/screenshot.png ]] || { echo "FAIL: no screenshot"; failures=$((failures + 1)); }

if ((failures)); then
  echo "--- stderr"; tail -n 30 "$out/stderr.log"
  exit 1
fi
echo "e2e.shell: all checks passed; screenshot at $out/screenshot.png"
