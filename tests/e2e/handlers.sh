#!/usr/bin/env bash
# End-to-end test of the tray, icon and main-window handlers on a virtual display with a window
# manager (openbox) and a notification area (trayer): edge snapping of xdotool moves, closing
# through the window manager, and the real icon and menu driven with the pointer and keyboard.
# Usage: handlers.sh <handlers test host> <output folder>
set -uo pipefail
host=$1
# Each run has its own folder: other runs of the same build may be under way.
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox trayer xdotool wmctrl

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  host=$0 out=$1
  log=$out/host.txt
  # Waits until the host has written this exact line; notes it when it never comes.
  wait_for() {
    for _ in $(seq 100); do grep -qxF -- "$1" "$log" && return 0; sleep 0.1; done
    echo "$1" >>"$out/missed.txt"
    return 1
  }
  geometry() { xdotool getwindowgeometry "$id" | sed -n "s/ *Position: \([0-9-]*,[0-9-]*\).*/\1/p"; }
  # The notification area sits top left; its one icon is ours.
  icon_click() { xdotool mousemove 15 15 click "$1"; sleep 0.6; }
  choose() { # opens the menu with the right button and picks the n-th enabled entry
    icon_click 3
    xdotool key $(printf "Down %.0s" $(seq "$1")) Return
  }

  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  trayer --edge top --align left --widthtype pixel --width 120 --height 32 --SetDockType false \
    --SetPartialStrut false >"$out/trayer.log" 2>&1 &
  sleep 1
  "$host" >"$log" 2>"$out/stderr.txt" & pid=$!
  wait_for page && wait_for "state visible=1 open=Hide collapse=Collapse"
  # The shown window: an unmapped one of the same name and class may be listed first.
  id=$(xdotool search --onlyvisible --name "^tasklark-handlers$" | head -1)

  # Within a few pixels of the top and right edges, then of the bottom and left ones, then nowhere.
  xdotool windowmove "$id" 1517 4 && wait_for "moved 1520 0" && sleep 0.5
  echo "top-right $(geometry)" >>"$out/geometry.txt"
  xdotool windowmove "$id" 6 573 && wait_for "moved 0 580" && sleep 0.5
  echo "bottom-left $(geometry)" >>"$out/geometry.txt"
  xdotool windowmove "$id" 300 300 && wait_for "moved 300 300" && sleep 0.5
  echo "middle $(geometry)" >>"$out/geometry.txt"

  # The window manager'"'"'s close keystroke hides the window; the process goes on.
  xdotool windowactivate --sync "$id"
  xdotool key --clearmodifiers alt+F4
  wait_for "state visible=0 open=Open collapse=Collapse"
  sleep 0.5
  echo "after close $(xdotool search --onlyvisible --name "^tasklark-handlers$" | wc -l)" >>"$out/visible.txt"
  kill -0 $pid 2>/dev/null && echo "alive after close" >>"$out/visible.txt"

  # A left click shows, focuses and flashes the hidden window and opens the menu.
  icon_click 1
  wait_for "event tray-blink" && wait_for "state visible=1 open=Hide collapse=Collapse"
  sleep 0.3
  echo "reshown $(geometry)" >>"$out/geometry.txt"
  xdotool key Escape
  sleep 0.3
  # A right click only opens the menu. Its entries, by their place among the enabled ones.
  choose 2 && wait_for "event tray-toggle-pin"
  choose 3 && wait_for "event tray-toggle-collapse"
  choose 5 && wait_for "event tray-check-updates"
  choose 6 && wait_for "event tray-show-changelog"
  choose 7 && wait_for "event tray-toggle-autostart"

  # Closed through the window manager again, then "Open" from the menu.
  wmctrl -c tasklark-handlers
  wait_for "state visible=0 open=Open collapse=Collapse"
  choose 1 && wait_for "state visible=1 open=Hide collapse=Collapse"
  choose 4 && wait_for "event tray-reset-position" && sleep 0.5
  echo "reset $(geometry)" >>"$out/geometry.txt"
  choose 1 && wait_for "state visible=0 open=Open collapse=Collapse"
  sleep 0.3
  echo "after open $(xdotool search --onlyvisible --name "^tasklark-handlers$" | wc -l)" >>"$out/visible.txt"

  choose 8
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then kill $pid; echo "exit: still running" >>"$out/status.txt"; fi
  wait $pid; echo "exit $?" >>"$out/status.txt"
' "$host" "$out" 2>>"$out/session.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { # file line
  grep -qxF -- "$2" "$1" 2>/dev/null || fail "$(basename "$1") lacks line: $2"
}
[[ -s $out/missed.txt ]] && while read -r line; do fail "the host never wrote: $line"; done <"$out/missed.txt"
expect "$out/geometry.txt" "top-right 1520,0"
expect "$out/geometry.txt" "bottom-left 0,580"
expect "$out/geometry.txt" "middle 300,300"
expect "$out/geometry.txt" "reshown 300,300"
# 1920 - 420, 1080 - 540 on the one monitor of scale 1.
expect "$out/geometry.txt" "reset 1500,540"
expect "$out/visible.txt" "after close 0"
expect "$out/visible.txt" "alive after close"
expect "$out/visible.txt" "after open 0"
expect "$out/status.txt" "exit 0"
# The snap's own move is not snapped again, and only the left click flashes the window.
[[ $(grep -c "^moved 1520 0$" "$out/host.txt") == 1 ]] || fail "the snap to 1520,0 was not reported once"
[[ $(grep -c "^event tray-blink$" "$out/host.txt") == 1 ]] || fail "tray-blink was not sent exactly once"
grep -q "^event tray-perform-update$" "$out/host.txt" && fail "the disabled update entry was chosen"

if ((failures)); then
  echo "--- host"; cat "$out/host.txt"; echo "--- stderr"; tail -n 20 "$out/stderr.txt"
  exit 1
fi
echo "e2e.handlers: all checks passed"
