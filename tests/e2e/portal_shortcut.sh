#!/usr/bin/env bash
# The quick-add shortcut through the desktop's GlobalShortcuts portal: the real xdg-desktop-portal
# front end, with a stand-in of the desktop's back end registered as its portal implementation (it
# binds what it is asked for as Ctrl+Alt+T, in its own words). The program binds Super+Shift+Q
# there and takes no X key grab; the "⋯" menu and the shortcut recorder show what the desktop
# bound; the desktop's press brings up the quick-add window.
# Usage: portal_shortcut.sh <tasklark-test> <portal_standin> <xdg-desktop-portal> <grab_key> <output folder>
set -uo pipefail
program=$1 standin=$2 portal=$3 grabber=$4
out=$5/run-$$
source "$(dirname "$0")/common.sh"
export E2E_HINT=$(cd "$(dirname "$0")" && pwd)/shortcut_hint.sh
mkdir -p "$out/portals" "$out/probe"
mkfifo "$out/probe/in"
cat >"$out/portals/tasklarktest.portal" <<'PORTAL'
[portal]
DBusName=org.freedesktop.impl.portal.desktop.tasklarktest
Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;
UseIn=tasklarktest
PORTAL

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"; source "$E2E_HINT"
  program=$0 out=$1 standin=$2 portal=$3 grabber=$4
  owned() { [[ $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null) == "(true,)" ]]; }
  openbox >"$out/openbox.log" 2>&1 &
  "$standin" org.freedesktop.impl.portal.desktop.tasklarktest "Ctrl+Alt+T" >"$out/standin.log" 2>&1 & standin_pid=$!
  wait_until 30 owned org.freedesktop.impl.portal.desktop.tasklarktest || note "the stand-in never came up"
  XDG_DESKTOP_PORTAL_DIR=$out/portals XDG_CURRENT_DESKTOP=tasklarktest "$portal" -r >"$out/portal.log" 2>&1 & portal_pid=$!
  wait_until 30 owned org.freedesktop.portal.Desktop || note "the portal never came up"

  TASKLARK_TEST_PAGE_PROBE=$out/probe "$program" 2>"$out/stderr.txt" & pid=$!
  probe_opened "$out/probe" || note "the page never opened"
  bound() { grep -qxF "bound Super+Shift+Q SHIFT+LOGO+q" "$out/standin.log"; }
  wait_until 60 bound && note "asked the desktop for Super+Shift+Q as SHIFT+LOGO+q"
  hint_is() { [[ $(shortcut_hint "$out/probe") == "{\"ok\":\"$1\"}" ]]; }
  wait_until 30 hint_is "Ctrl+Alt+T" && note "the menu shows Ctrl+Alt+T"
  import -window root "$out/menu.png"
  # No X grab of its own: another client takes the key.
  "$grabber" q >"$out/grab.log" 2>&1 & grab_pid=$!
  grabbed() { grep -q grabbed "$out/grab.log" || ! kill -0 $grab_pid 2>/dev/null; }
  wait_until 20 grabbed
  grep -q grabbed "$out/grab.log" && note "no X key grab"
  kill $grab_pid 2>/dev/null
  kill -USR1 $standin_pid
  quick() { [[ -n $(xdotool search --onlyvisible --name "^Quick add\$" 2>/dev/null) ]]; }
  wait_until 30 quick && note "the desktop'"'"'s press brings up quick add"
  import -window root "$out/quick-add.png"
  caps_are() { [[ $(recorder_caps "$out/probe") == "{\"ok\":\"$1\"}" ]]; }
  wait_until 30 caps_are "Ctrl Alt T" && note "the recorder shows Ctrl Alt T"
  import -window root "$out/recorder.png"
  kill $pid; wait $pid 2>/dev/null
  kill $portal_pid $standin_pid; wait $portal_pid $standin_pid 2>/dev/null
' "$program" "$out" "$standin" "$portal" "$grabber" 2>/dev/null

failures=0
expect "asked the desktop for Super+Shift+Q as SHIFT+LOGO+q"
expect "the menu shows Ctrl+Alt+T"
expect "no X key grab"
expect "the desktop's press brings up quick add"
expect "the recorder shows Ctrl Alt T"
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
