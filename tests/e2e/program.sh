#!/usr/bin/env bash
# Smoke test of the program itself on a virtual display: it starts, its page shows the window `main`
# (titled "tasklark"), it is still running once the window is up, and it writes nothing of its own
# on stderr. Nor does it load the HTTPS and archive libraries at start: they wait for their first use.
# Usage: program.sh <tasklark> <output folder>
set -uo pipefail
program=$1
# Each run has its own folder: other runs of the same build may be under way.
out=$2/run-$$
source "$(dirname "$0")/common.sh"
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_WAIT"
  "$0" 2>"$1/stderr.txt" & pid=$!
  shown() { [[ -n $(xdotool search --onlyvisible --name "^tasklark$") ]]; }
  wait_until 45 shown
  xdotool search --onlyvisible --name "^tasklark$" | wc -l >"$1/windows.txt"
  if kill -0 $pid 2>/dev/null; then echo alive >"$1/state.txt"; fi
  kill $pid; wait $pid
' "$program" "$out" 2>/dev/null
failures=0
grep -qx alive "$out/state.txt" 2>/dev/null || { echo "FAIL: the program did not keep running"; failures=1; }
[[ $(cat "$out/windows.txt" 2>/dev/null) -ge 1 ]] || { echo "FAIL: no visible window titled tasklark"; failures=1; }
late=$(ldd "$program" | grep -oE "^\s*lib(curl|zip|ssl|crypto)\.so[^ ]*")
[[ -z $late ]] || { echo "FAIL: loaded at start:" $late; failures=1; }
# WebKit and GTK may warn on their own; the program's own stops would be here.
if grep -q "Failed to setup app\|panicked\|running the application failed" "$out/stderr.txt"; then
  echo "FAIL: the program stopped:"; cat "$out/stderr.txt"; failures=1
fi
exit $failures
