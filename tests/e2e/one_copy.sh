#!/usr/bin/env bash
# One copy per profile, the program itself on a virtual display with a window manager:
#   bus:    with no notification area, the main window closed (hidden) says once where it went; the
#           program started again from its desktop entry: that start ends with status 0 and the
#           running copy shows its window, focused; no second window appears
#   no bus: where the session bus cannot be reached, a second start on the profile is refused in
#           words (stderr and a dialog) with status 1, and the running copy goes on alone
# Usage: one_copy.sh <tasklark> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  mains() { xdotool search --onlyvisible --name "^tasklark\$" 2>/dev/null; }
  shown() { id=$(mains | head -1); [[ -n $id ]]; }
  hidden() { [[ -z $(mains) ]]; }
  openbox >"$out/openbox.log" 2>&1 &
  # case ENV...: the first copy, hidden, then a second start on the same profile.
  first() {
    env "$@" "$program" 2>>"$out/first.stderr" & first=$!
    wait_until 60 shown || { note "$case: no window"; return 1; }
  }

  case=bus
  first
  # No notification area here: the first close says where the window went, once.
  went() { xdotool search --onlyvisible --name "^tasklark is still running\$" 2>/dev/null | head -1; }
  told() { [[ -n $(went) ]]; }
  not_told() { [[ -z $(went) ]]; }
  wmctrl -i -c "$id"
  wait_until 20 hidden && note "bus: closed hides the window"
  wait_until 20 told && note "bus: told where the window went"
  import -window root "$out/told.png"
  xdotool windowactivate --sync "$(went)" key Return
  wait_until 20 not_told
  # From the desktop entry, as the applications menu starts it; the script keeps its exit status.
  printf "#!/bin/sh\n\"%s\"\necho \$? >\"%s\"\n" "$program" "$out/second.status" >"$out/second-start.sh"
  chmod +x "$out/second-start.sh"
  mkdir -p "$XDG_DATA_HOME/applications"
  entry=$XDG_DATA_HOME/applications/com.velmora.tasklark.desktop
  printf "[Desktop Entry]\nType=Application\nName=tasklark\nExec=%s\nStartupNotify=true\n" \
    "$out/second-start.sh" >"$entry"
  gio launch "$entry" 2>>"$out/second.stderr"
  ended() { [[ -s $out/second.status ]]; }
  # A start that does not hand over runs on as a second copy.
  if wait_until 60 ended; then note "bus: second start: exit $(cat "$out/second.status")"
  else note "bus: the second start runs as a copy of its own"; fi
  wait_until 20 shown && note "bus: shown again"
  [[ $(xdotool getwindowpid "$id") == "$first" ]] && note "bus: the window of the running copy"
  focused() { [[ $(xdotool getactivewindow 2>/dev/null) == "$id" ]]; }
  wait_until 10 focused && note "bus: focused"
  note "bus: windows $(mains | wc -l)"
  import -window root "$out/bus.png"
  # Closed again, then shown again from the entry: the close was handled before that start was,
  # and said nothing this time.
  wmctrl -i -c "$id"
  wait_until 20 hidden
  rm "$out/second.status"
  gio launch "$entry" 2>>"$out/second.stderr"
  wait_until 60 ended && wait_until 20 shown && not_told && note "bus: told only once"
  kill $first; wait $first 2>/dev/null

  case=no-bus
  nobus=DBUS_SESSION_BUS_ADDRESS=unix:path=$out/no-bus
  first $nobus
  env $nobus "$program" 2>"$out/refused.stderr" & second=$!
  dialog() { xdotool search --onlyvisible --name "^tasklark is already running\$" >/dev/null 2>&1; }
  wait_until 60 dialog && note "no bus: a dialog says so"
  import -window root "$out/refused.png"
  refusal=$(xdotool search --onlyvisible --name "^tasklark is already running\$" | head -1)
  xdotool windowactivate --sync "$refusal" key Return
  running() { ! kill -0 $second 2>/dev/null; }
  if wait_until 60 running; then wait $second; note "no bus: second start: exit $?"; fi
  grep -q "tasklark is already running on this profile ($XDG_DATA_HOME/com.velmora.tasklark)" \
    "$out/refused.stderr" && note "no bus: stderr says so"
  kill -0 $first && note "no bus: the first copy runs on"
  note "no bus: windows $(mains | wc -l)"
  kill $first $second 2>/dev/null; wait $first $second 2>/dev/null
' "$program" "$out" 2>/dev/null

failures=0
expect "bus: closed hides the window"
expect "bus: told where the window went"
expect "bus: told only once"
expect "bus: second start: exit 0"
expect "bus: shown again"
expect "bus: the window of the running copy"
expect "bus: focused"
expect "bus: windows 1"
expect "no bus: a dialog says so"
expect "no bus: second start: exit 1"
expect "no bus: stderr says so"
expect "no bus: the first copy runs on"
expect "no bus: windows 1"
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
