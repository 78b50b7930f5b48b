#!/usr/bin/env bash
# The program ends on SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a logout) as through the tray's
# "Exit": status 0, and the folder its notification-area icon was written to is gone.
# Usage: signals.sh <tasklark> <status watcher> <output folder>
set -uo pipefail
program=$1
watcher=$2
out=$3/run-$$
source "$(dirname "$0")/common.sh"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  program=$0 watcher=$1 out=$2
  export XDG_RUNTIME_DIR=$out/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Waits until the command succeeds; notes what never came.
  wait_until() {
    for _ in $(seq 150); do eval "$1" && return 0; sleep 0.1; done
    echo "$1" >>"$out/missed.txt"
    return 1
  }
  # An ended child stays a zombie until it is waited for.
  running() { local state; state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]; }
  "$watcher" >"$out/watcher.txt" & watcher_pid=$!
  wait_until "grep -qx watching \"$out/watcher.txt\""
  for signal in TERM INT HUP; do
    "$program" 2>"$out/stderr-$signal.txt" & pid=$!
    wait_until "compgen -G \"$XDG_RUNTIME_DIR/tasklark-*/*.png\" >/dev/null" &&
      wait_until "xdotool search --onlyvisible --name \"^tasklark$\" >/dev/null"
    kill -s "$signal" "$pid"
    if wait_until "! running $pid"; then
      wait "$pid"
      echo "$signal exit $?" >>"$out/status.txt"
    else
      kill -s KILL "$pid"
      wait "$pid"
      echo "$signal ignored" >>"$out/status.txt"
    fi
    echo "$signal left [$(ls -A "$XDG_RUNTIME_DIR" | tr "\n" " ")]" >>"$out/left.txt"
  done
  kill "$watcher_pid"
' "$program" "$watcher" "$out" 2>>"$out/session.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[[ -s $out/missed.txt ]] && while read -r line; do fail "never true: $line"; done <"$out/missed.txt"
for signal in TERM INT HUP; do
  grep -qxF "$signal exit 0" "$out/status.txt" 2>/dev/null ||
    fail "SIG$signal: $(grep "^$signal " "$out/status.txt" 2>/dev/null || echo "no exit seen")"
  grep -qxF "$signal left []" "$out/left.txt" 2>/dev/null ||
    fail "SIG$signal: $(grep "^$signal " "$out/left.txt" 2>/dev/null || echo "nothing listed")"
done
if ((failures)); then
  for signal in TERM INT HUP; do echo "--- stderr SIG$signal"; tail -n 5 "$out/stderr-$signal.txt"; done
  exit 1
fi
echo "e2e.signals: all checks passed"
