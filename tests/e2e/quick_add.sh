#!/usr/bin/env bash
# The global quick-add shortcut, the quick-add window and the keyboard-shortcuts window of the program
# itself on a virtual display with a window manager, keys sent from outside the program:
# - Super+Shift+Q brings up the quick-add window, which fits its height to its content; a second press
#   while it has focus keeps what is typed; Enter adds the to-do to the main window's store and hides it;
# - F1 in the main window shows the keyboard-shortcuts window, Escape hides it;
# - with another X client holding Super+Shift+Q from before the start, the key brings up nothing, the
#   recorder saves another accelerator, and its reset to the taken default shows the "already taken"
#   text and keeps the stored accelerator; Cancel puts the saved one back in force.
# Screenshots are kept in the output; local storage is read from WebKit's file once the program ended.
# Usage: quick_add.sh <tasklark> <grab_key> <output folder>
set -uo pipefail
program=$1
grabber=$2
out=$3/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool import python3

# key=value lines of the page's local storage, values cut to one line.
local_storage() {
  python3 - "$XDG_DATA_HOME" <<'EOF'
import pathlib, sqlite3, sys
for path in pathlib.Path(sys.argv[1]).glob("com.velmora.tasklark/webview/localstorage/*.localstorage"):
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        for key, value in db.execute("SELECT key, value FROM ItemTable"):
            text = value.decode("utf-16-le") if isinstance(value, bytes) else str(value)
            print(f"{key}={text}".replace("\n", " "))
EOF
}

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1 grabber=$2
  wait_shown() { # title; prints the window id once visible
    local id=""
    found() { id=$(visible "$1"); [[ -n $id ]]; }
    wait_until 30 found "$1"
    echo "$id"
  }
  wait_hidden() { for _ in $(seq 30); do [[ -z $(visible "$1") ]] && return 0; sleep 0.1; done; return 1; }
  size() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n "s/ *Geometry: //p"; }
  start() {
    "$program" 2>>"$out/stderr.txt" & pid=$!
    main=$(wait_shown tasklark)
    [[ -n $main ]] || { note "no main window"; return 1; }
    sleep 2
  }
  # WebKit writes local storage to its file shortly after a change; a pause lets it land.
  stop() { sleep 1.5; kill "$pid"; wait "$pid" 2>/dev/null; }
  point_at() { # main-window-relative x, y
    local g x y
    g=$(xdotool getwindowgeometry "$main" | sed -n "s/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p")
    read -r x y <<<"$g"
    xdotool mousemove $((x + $1)) $((y + $2))
  }
  click_at() { point_at "$1" "$2"; xdotool click 1; }
  focus_main() { xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.3; }

  openbox >"$out/openbox.log" 2>&1 &
  sleep 1

  # A fresh install: nothing stored yet.
  start || exit 0
  xdotool key super+shift+q
  quick=$(wait_shown "Quick add")
  [[ -n $quick ]] || { note "no quick-add window"; import -window root "$out/no-quick-add.png"; stop; exit 0; }
  note "quick add shown"
  sleep 0.8
  note "quick add size $(size "$quick")"
  import -window root "$out/quick-add.png"
  xdotool type --delay 40 "Buy milk #shop !!"
  sleep 0.8
  note "quick add size with chips $(size "$quick")"
  import -window root "$out/quick-add-typed.png"
  xdotool key Return
  wait_hidden "Quick add" && note "quick add hidden after Enter"
  sleep 0.5
  import -window root "$out/main-after-quick-add.png"
  # A second press while the window has focus must leave it up with what is typed.
  xdotool key super+shift+q
  quick=$(wait_shown "Quick add")
  if [[ -n $quick ]]; then
    note "quick add shown again"
    xdotool type --delay 40 "Call Ann"
    xdotool key super+shift+q
    sleep 1
    [[ -n $(visible "Quick add") ]] && note "quick add still shown after a second press"
    xdotool key Escape
    wait_hidden "Quick add"
  fi

  focus_main
  xdotool key F1
  shortcuts=$(wait_shown "Keyboard shortcuts")
  if [[ -n $shortcuts ]]; then
    note "shortcuts shown"
    sleep 0.8
    import -window root "$out/shortcuts.png"
    xdotool key Escape
    wait_hidden "Keyboard shortcuts" && note "shortcuts hidden after Escape"
  fi
  stop

  # Another client holds the default accelerator before the program starts.
  coproc GRAB { "$grabber" q; }
  read -r -t 5 grabbed <&"${GRAB[0]}"
  [[ $grabbed == grabbed ]] || { note "the grabber got no grab"; exit 0; }
  start || exit 0
  xdotool key super+shift+q
  sleep 1.5
  [[ -z $(visible "Quick add") ]] && note "taken: no quick-add window"
  focus_main
  xdotool key F1
  if [[ -n $(wait_shown "Keyboard shortcuts") ]]; then
    sleep 0.8
    import -window root "$out/shortcuts-taken.png"
    xdotool key Escape
    wait_hidden "Keyboard shortcuts"
  fi
  open_recorder() { # the last entries of the options menu show once it is scrolled down
    focus_main
    click_at 379 479
    sleep 0.6
    point_at 250 300
    xdotool click --repeat 8 5
    sleep 0.4
    import -window root "$out/$1"
    click_at 200 408
    sleep 0.6
  }
  open_recorder menu-taken.png
  xdotool key ctrl+alt+k
  sleep 0.3
  import -window root "$out/recorder-recorded.png"
  xdotool key Return
  sleep 1
  open_recorder menu-saved.png
  click_at 110 342
  sleep 1
  import -window root "$out/recorder-taken.png"
  xdotool key Escape
  sleep 1
  xdotool key ctrl+alt+k
  [[ -n $(wait_shown "Quick add") ]] && note "saved accelerator shows the quick-add window after Cancel"
  xdotool key Escape
  stop
  kill "$GRAB_PID"
' "$program" "$out" "$grabber" 2>/dev/null
local_storage >"$out/storage.txt"

failures=0
stored() { grep -qF -- "$1" "$out/storage.txt" || { echo "FAIL: local storage lacks $1"; failures=1; }; }
expect "quick add shown"
expect "quick add still shown after a second press"
expect "quick add hidden after Enter"
expect "quick add shown again"
expect "shortcuts shown"
expect "shortcuts hidden after Escape"
expect "taken: no quick-add window"
expect "saved accelerator shows the quick-add window after Cancel"
# Created at 480 x 160, the window takes its content's height, and more once the chips row shows.
first=$(sed -n "s/^quick add size 480x//p" "$out/seen.txt")
chips=$(sed -n "s/^quick add size with chips 480x//p" "$out/seen.txt")
if [[ -z $first || $first == 160 || -z $chips || $chips -le $first ]]; then
  echo "FAIL: the quick-add window's height did not follow its content: $first, then $chips"; failures=1
fi
stored '"text":"Buy milk","done":false,"subtodos":[],"tags":["shop"],"priority":2'
stored "quickAddShortcut=Control+Alt+K"
if ((failures)); then
  echo "seen:"; cat "$out/seen.txt" 2>/dev/null
  echo "stored:"; cut -c1-300 "$out/storage.txt"
fi
exit $failures
