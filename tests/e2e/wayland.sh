#!/usr/bin/env bash
# The program under Wayland desktops:
#   mutter: GNOME's compositor, headless with its XWayland. The program takes the X display, so the
#           main window stands at its default place, is kept above another window, snaps to an
#           edge, "Reset window position" brings it back and a restart finds it where it was left,
#           all read through the X display; it says nothing of Wayland.
#   weston: Wayland alone, no X display. The program starts, shows its window, says once what this
#           desktop does not let it do (on stderr, and in the window in a line that takes no focus),
#           its "⋯" menu says the quick-add shortcut has no way to exist here, and GTK reports no
#           failed assertion.
# Usage: wayland.sh <tasklark-test> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools mutter Xwayland weston xdotool xprop import xmessage
here=$(cd "$(dirname "$0")" && pwd)
export E2E_TITLE_BAR=$here/title_bar.sh E2E_HINT=$here/shortcut_hint.sh
# Our own runtime folder, so the compositors' sockets meet no one else's.
export XDG_RUNTIME_DIR=$out/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
note() { echo "$*" >>"$out/seen.txt"; }

mutter_case() {
  source "$E2E_DISPLAY"
  source "$E2E_TITLE_BAR"
  geometry() {
    local g; g=$(xdotool getwindowgeometry "$id" 2>/dev/null)
    echo "$(sed -n "s/ *Position: \([0-9-]*,[0-9-]*\).*/\1/p" <<<"$g") $(sed -n "s/ *Geometry: //p" <<<"$g")"
  }
  at() { [[ $(geometry) == "$1 "* ]]; }
  start() { # where the window should stand
    "$program" 2>>"$out/mutter.stderr" & pid=$!
    shown() { id=$(xdotool search --onlyvisible --name "^tasklark\$" 2>/dev/null | head -1); [[ -n $id ]]; }
    wait_until 90 shown || { note "mutter: no window on the X display"; return 1; }
    wait_until 20 at "$1" || true
  }
  start 1500,540 || return 0
  note "mutter: first $(geometry)"
  xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && note "mutter: kept above"
  xmessage -geometry 500x400+1450+500 -name other "another window" & other_pid=$!
  other_shown() { other=$(xdotool search --onlyvisible --classname "^other\$" 2>/dev/null | head -1); [[ -n $other ]]; }
  wait_until 30 other_shown && xdotool windowactivate "$other" 2>/dev/null
  focused_other() { [[ $(xdotool getactivewindow 2>/dev/null) == "$other" ]]; }
  wait_until 10 focused_other
  stacking() { xprop -root _NET_CLIENT_LIST_STACKING | tr -d "," | tr " " "\n" | grep "^0x" | while read -r w; do printf "%d\n" "$w"; done; }
  above_other() { [[ $(stacking | grep -nx "$id" | cut -d: -f1) -gt $(stacking | grep -nx "$other" | cut -d: -f1) ]]; }
  above_other && note "mutter: above the other window while it has the focus"
  import -window root "$out/mutter-above.png" 2>/dev/null
  kill $other_pid
  xdotool windowmove "$id" 1517 4
  wait_until 20 at 1520,0 && note "mutter: snapped to the top right"
  open_title_menu "$id" && xdotool key Down Down Down Down Return
  wait_until 20 at 1500,540 && note "mutter: reset 1500,540"
  xdotool windowmove "$id" 700 300
  wait_until 20 at 700,300 && sleep 1
  kill $pid; wait $pid
  start 700,300 || return 0
  at 700,300 && note "mutter: restarted at 700,300"
  import -window "$id" "$out/mutter-window.png" 2>/dev/null
  kill $pid; wait $pid
}

weston_case() {
  source "$E2E_DISPLAY"
  source "$E2E_HINT"
  mkfifo "$out/probe/in"
  TASKLARK_TEST_PAGE_PROBE=$out/probe "$program" 2>"$out/weston.stderr" & pid=$!
  probe_opened "$out/probe" || { note "weston: the page never opened"; kill $pid; return; }
  visible() { [[ $(probe "$out/probe" 'return document.visibilityState') == '{"ok":"visible"}' ]]; }
  wait_until 60 visible && note "weston: the window is shown"
  # What this desktop does not allow, said in the window: one status line, which took no focus.
  told() { [[ $(probe "$out/probe" "$TOLD") == "{\"ok\":\"1 unfocused\"}" ]]; }
  TOLD='const said = [...document.querySelectorAll("[role=status]")].filter((e) => e.textContent.includes("Wayland without an X display") && e.textContent.includes("Pin to top")); return said.length + (said.some((e) => e.contains(document.activeElement)) ? " focused" : " unfocused")'
  wait_until 30 told && note "weston: the window says what this desktop does not allow"
  DISPLAY=$SCREEN_DISPLAY import -window root "$out/weston.png" 2>/dev/null
  kill -0 $pid && note "weston: runs"
  # No portal binds shortcuts in this session, and there is no X display to grab keys on.
  hint() { [[ $(shortcut_hint "$out/probe") == "{\"ok\":\"Unavailable\"}" ]]; }
  wait_until 30 hint && note "weston: the menu says no shortcut exists here"
  DISPLAY=$SCREEN_DISPLAY import -window root "$out/weston-menu.png" 2>/dev/null
  kill $pid; wait $pid
}

export program out
weston_case=$(declare -f weston_case)
export weston_case

dbus-run-session -- mutter --wayland --headless --virtual-monitor 1920x1080 --wayland-display tasklark-e2e-mutter \
  -- bash -c "$(declare -f mutter_case); mutter_case" >"$out/mutter.log" 2>&1

# Weston on a virtual display (its X11 backend gives it a seat: keyboard and pointer), and the
# program on weston alone.
mkdir -p "$out/probe"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  source "$E2E_WAIT"
  weston --backend=x11-backend.so --use-pixman --width=1600 --height=1000 \
    --socket=tasklark-e2e-weston >"$out/weston.log" 2>&1 & weston=$!
  socket() { [[ -S $XDG_RUNTIME_DIR/tasklark-e2e-weston ]]; }
  if wait_until 60 socket; then
    env -u DISPLAY SCREEN_DISPLAY=$DISPLAY WAYLAND_DISPLAY=tasklark-e2e-weston \
      dbus-run-session -- bash -c "$weston_case; weston_case" >>"$out/weston.log" 2>&1
  else
    echo "weston: did not start" >>"$out/seen.txt"
  fi
  kill $weston; wait $weston 2>/dev/null
'

failures=0
expect "mutter: first 1500,540 400x500"
expect "mutter: kept above"
expect "mutter: above the other window while it has the focus"
expect "mutter: snapped to the top right"
expect "mutter: reset 1500,540"
expect "mutter: restarted at 700,300"
grep -q "Wayland" "$out/mutter.stderr" && { echo "FAIL: on the X display it spoke of Wayland:"; cat "$out/mutter.stderr"; failures=1; }
expect "weston: the window is shown"
expect "weston: runs"
expect "weston: the window says what this desktop does not allow"
expect "weston: the menu says no shortcut exists here"
said=$(grep -c "^tasklark: This desktop runs Wayland without an X display" "$out/weston.stderr")
[[ $said == 1 ]] || { echo "FAIL: said $said times what Wayland forbids"; failures=1; }
if grep -E "assertion|CRITICAL" "$out/mutter.stderr" "$out/weston.stderr"; then
  echo "FAIL: GTK reported failures"; failures=1
fi
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
