#!/usr/bin/env bash
# Copy and paste through the real X clipboard: two to-dos typed into the main window are copied from
# the ⋯ menu and read back with xclip; three lines (one nested, one not ASCII) served by xclip are
# pasted through the paste dialog, land in the list and in local storage, and a second copy shows the
# whole list with its nesting. Screenshots are kept in the output.
# Usage: clipboard.sh <tasklark> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool xclip sqlite3 iconv import

printf -- '- Call mum\n  - about Sunday\n- Pay rent 50 €\n' >"$out/served.txt"
printf 'TODO:\n- Buy milk #shop\n- Water plants !!\n' >"$out/expected-copy.txt"
{ printf 'TODO:\n- Buy milk #shop\n- Water plants !!\n- Call mum\n    - about Sunday\n'
  printf -- '- Pay rent 50 €\n'; } >"$out/expected-copy-again.txt"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  # Window-relative places in the 400 x 500 main window, read off the screenshots.
  menu_button="379 479" copy_entry="212 261" paste_entry="222 289" new_todo="200 320"
  click_at() {
    local g x y; g=$(xdotool getwindowgeometry "$id" | sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
    read -r x y <<<"$g"
    xdotool mousemove $((x + $1)) $((y + $2)) click 1
  }
  menu_entry() { click_at $menu_button; sleep 0.8; click_at "$@"; }
  clipboard() { xclip -o -selection clipboard 2>/dev/null; }
  wait_clipboard() { # until the clipboard holds the file given, then keeps what it holds
    for _ in $(seq 30); do clipboard | cmp -s - "$1" && break; sleep 0.2; done
    clipboard >"$2"
  }
  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  "$program" 2>>"$out/stderr.txt" & pid=$!
  id=""
  shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
  wait_until 45 shown
  [[ -n $id ]] || { note "no window"; exit 0; }
  sleep 1.5

  click_at $new_todo; sleep 0.6
  xdotool type --delay 30 "Buy milk #shop"; xdotool key Return; sleep 0.4
  xdotool type --delay 30 "Water plants !!"; xdotool key Return; sleep 0.4
  xdotool key Escape; sleep 0.6
  import -window "$id" "$out/typed.png"

  menu_entry $copy_entry
  wait_clipboard "$out/expected-copy.txt" "$out/copied.txt"

  xclip -quiet -selection clipboard <"$out/served.txt" >/dev/null 2>&1 & server=$!
  wait_clipboard "$out/served.txt" "$out/serving.txt"
  click_at $menu_button; sleep 0.8
  import -window "$id" "$out/menu.png"
  click_at $paste_entry; sleep 1.2
  import -window "$id" "$out/paste-dialog.png"
  # The dialog focuses its add button.
  xdotool key Return; sleep 1
  import -window "$id" "$out/pasted.png"

  menu_entry $copy_entry
  wait_clipboard "$out/expected-copy-again.txt" "$out/copied-again.txt"
  # Losing the clipboard to the program ends xclip; if it did not, stop it.
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
  kill "$pid"; wait "$pid" 2>/dev/null
  note "done"
' "$program" "$out" 2>/dev/null

# What the page stored, read once the program has gone (WebKit keeps the values as UTF-16). WebKit's
# storage process can still hold its lock for its last write after the program ended: wait for it.
db=$XDG_DATA_HOME/com.velmora.tasklark/webview/localstorage/tasklark_localhost_0.localstorage
if [[ -f $db ]]; then
  sqlite3 -cmd ".timeout 10000" -readonly "$db" "select writefile('$out/stored.bin', value) from ItemTable where key = 'workspaces'" >/dev/null
  iconv -f UTF-16LE -t UTF-8 "$out/stored.bin" >"$out/stored-workspaces.json" 2>/dev/null
fi

failures=0
fail() { echo "FAIL: $*"; failures=1; }
grep -qx "done" "$out/seen.txt" 2>/dev/null || fail "the run did not finish: $(cat "$out/seen.txt" 2>/dev/null)"
same() { # label, expected file, seen file
  cmp -s "$2" "$3" || { fail "$1"; diff -u "$2" "$3" | sed "s/^/  /"; }
}
same "the first copy" "$out/expected-copy.txt" "$out/copied.txt"
same "xclip serving the text to paste" "$out/served.txt" "$out/serving.txt"
same "the copy after the paste" "$out/expected-copy-again.txt" "$out/copied-again.txt"
for text in '"text":"Call mum"' '"text":"about Sunday"' '"text":"Pay rent 50 €"' '"text":"Buy milk"'; do
  grep -qF -- "$text" "$out/stored-workspaces.json" 2>/dev/null || fail "local storage lacks $text"
done
if ((failures)); then echo "stored: $(cat "$out/stored-workspaces.json" 2>/dev/null)"; fi
exit $failures
