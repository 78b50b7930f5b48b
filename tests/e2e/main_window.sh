#!/usr/bin/env bash
# The program itself on a virtual display with a window manager: the page shows the main window at
# its default place near the primary monitor's bottom-right corner, a double-click on the title bar
# collapses it to the pill around its middle and back, "Collapse" in its menu keeps the right edge,
# the pin button switches always-on-top as the window manager sees it, and a restart brings the
# window back where the user moved it. Screenshots are kept in the output.
# Usage: main_window.sh <tasklark> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool xprop import

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  geometry() { # x,y wxh of the visible main window
    local g; g=$(xdotool getwindowgeometry "$id" 2>/dev/null)
    echo "$(sed -n "s/ *Position: \([0-9-]*,[0-9-]*\).*/\1/p" <<<"$g") $(sed -n "s/ *Geometry: //p" <<<"$g")"
  }
  wait_geometry() { # label, expected size; notes the geometry once the size is reached
    for _ in $(seq 50); do [[ $(geometry) == *" $2" ]] && break; sleep 0.1; done
    sleep 0.4; note "$1 $(geometry)"
  }
  above() { xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && echo above || echo normal; }
  start() {
    "$program" 2>>"$out/stderr.txt" & pid=$!
    id=""
    shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
    wait_until 45 shown
    [[ -n $id ]] || { note "no window"; return 1; }
    sleep 1.5
  }
  stop() { kill "$pid"; wait "$pid" 2>/dev/null; }
  click_at() { # window-relative x, y, clicks
    local pos; pos=$(geometry); pos=${pos%% *}
    xdotool mousemove $((${pos%,*} + $1)) $((${pos#*,} + $2)) click --repeat "$3" --delay 80 1
  }

  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  start || exit 0
  wait_geometry "first" "400x500"
  import -window root "$out/expanded.png"
  note "pinned $(above)"
  click_at 16 14 1; sleep 0.8; note "unpinned $(above)"
  click_at 16 14 1; sleep 0.8; note "repinned $(above)"
  # The page asks for a 62 x 30 pill, below the window'"'"'s 80 x 30 minimum: the window takes it.
  click_at 200 14 2; wait_geometry "collapsed" "62x30"
  import -window root "$out/collapsed.png"
  click_at 31 15 2; wait_geometry "expanded" "400x500"
  # "Collapse" from the title bar'"'"'s menu (its third entry) keeps the right edge where it was.
  click_at 200 14 1; sleep 0.5; xdotool click 3; sleep 0.8; xdotool key Down Down Down Return
  wait_geometry "collapsed-from-menu" "62x30"
  import -window root "$out/collapsed-from-menu.png"
  click_at 31 15 2; wait_geometry "expanded-again" "400x500"
  xdotool windowmove "$id" 700 300; sleep 1
  stop
  start || exit 0
  wait_geometry "restarted" "400x500"
  stop
' "$program" "$out" 2>/dev/null

failures=0
expect "first 1500,540 400x500"
expect "pinned above"
expect "unpinned normal"
expect "repinned above"
expect "expanded 1500,540 400x500"
expect "restarted 700,300 400x500"
expect "collapsed 1669,540 62x30"
expect "collapsed-from-menu 1838,540 62x30"
expect "expanded-again 1500,540 400x500"
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
