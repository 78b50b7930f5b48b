#!/usr/bin/env bash
# The update on a virtual display with a window manager, from a stand-in endpoint over HTTPS with a
# test authority. The endpoint offers the test program as 0.83.0, signed at test time by minisign.
# With the update host (0.80.0, a small page that checks and runs perform_update):
#   no update (204):       perform_update ends it with 0 and writes no marker
#   package answers 404:   perform_update fails with the status text; the marker "0.80.0" stays
# With the test program built as 0.80.0, its own page:
#   a package that needs a library this machine lacks: "Update application" from the title-bar
#                          menu fails its start-up check; the notice says why, the program runs on
#                          from its file as it was
#   update:                the check at start shows the "Update" pill; "Update application" from
#                          the title-bar menu installs the test program from an archive whose first
#                          entry named tasklark is a text; it starts in its place, reads (and
#                          deletes) the marker and opens "What's new"; nothing else is left beside it
# Screenshots are kept in the output.
# Usage: update.sh <update host> <older program> <tasklark-test> <minisign> <output folder>
set -uo pipefail
host=$1 older=$2 newer=$3 minisign=$4
out=$5/run-$$
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/update_endpoint.sh"
source "$(dirname "$0")/update_packages.sh"

cp "$newer" "$out/files/tasklark" && sign tasklark
manifest 0.83.0 tasklark /status/404 >"$out/files/missing.json"
package_needing_a_missing_library "$newer" needs-gone && sign needs-gone
manifest 0.83.0 needs-gone >"$out/files/needs-gone.json"
package_with_a_text_first "$newer" text-first.zip && sign text-first.zip
manifest 0.83.0 text-first.zip >"$out/files/text-first.json"
cp "$out/files/needs-gone.json" "$out/files/latest.json"

mkdir -p "$out/probe" && mkfifo "$out/probe/in"
program=$out/app/tasklark
marker=$out/app/.show-changelog
cp "$host" "$program"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  source "${E2E_WAIT%/*}/title_bar.sh"
  program=$0 out=$1 base=$2 marker=$3 older=$4
  openbox >"$out/openbox.log" 2>&1 &
  run_older() { # endpoint, name: runs the older program until it ends or reports its update
    TASKLARK_TEST_UPDATE_ENDPOINT=$base$1 "$program" >"$out/$2.txt" 2>"$out/$2.stderr" & pid=$!
    reported() { grep -q "^update " "$out/$2.txt" || ! kill -0 $pid 2>/dev/null; }
    wait_until 60 reported
  }

  run_older /status/204 none
  wait $pid; note "none exit $?"
  note "none $(cat "$out/none.txt" | tr "\n" " ")"
  [[ -e $marker ]] && note "none marker" || note "none no marker"

  run_older /files/missing.json missing
  wait_until 10 grep -q "^update " "$out/missing.txt"
  import -window root "$out/failed.png"
  kill $pid; wait $pid 2>/dev/null
  note "missing $(grep "^update " "$out/missing.txt")"
  note "missing marker $(cat "$marker" 2>/dev/null)"

  # The program itself, as 0.80.0, from here on; the marker left above would open "What'"'"'s new".
  cp "$older" "$program"
  rm -f "$marker"
  TASKLARK_TEST_PAGE_PROBE=$out/probe TASKLARK_TEST_UPDATE_ENDPOINT=$base/files/latest.json \
    "$program" 2>"$out/update.stderr" & pid=$!
  id=""
  shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
  wait_until 60 shown && note "older window"
  wait_until 60 update_pill_shown "$id" "$out" && note "pill"
  import -window root "$out/pill.png"
  # "Update application" is the sixth entry the keyboard reaches in the title-bar menu.
  update_from_menu() {
    open_title_menu "$id" && note "menu"
    import -window root "$out/menu.png"
    xdotool key Down Down Down Down Down Down Return
  }
  # First the package that cannot start here: the page tells why, the program runs on.
  update_from_menu
  notice() { probe "$out/probe" "return document.querySelector(\"[role=alertdialog]\")?.innerText ?? \"\""; }
  told() { notice | grep -q "error while loading shared libraries"; }
  wait_until 60 told && note "told"
  import -window root "$out/told.png"
  note "told $(notice | tr "\n" " ")"
  kill -0 $pid 2>/dev/null && cmp -s "$program" "$older" && note "older runs on"
  note "beside after the refusal: $(ls -A "$out/app" | tr "\n" " ")"
  probe "$out/probe" "[...document.querySelectorAll(\"[role=alertdialog] button\")].find((b) => b.textContent.trim() === \"OK\")?.click()" >/dev/null
  cp "$out/files/text-first.json" "$out/files/latest.json"
  update_from_menu
  wait $pid; note "update exit $?"
  cmp -s "$program" "$out/files/tasklark" && note "replaced"
  new=""
  shown() { new=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $new ]]; }
  wait_until 60 shown && note "new window"
  new_pid=$(xdotool getwindowpid "$new" 2>/dev/null)
  [[ $new_pid != "$pid" && $(readlink "/proc/$new_pid/exe") == "$program" ]] &&
    note "new program runs from the same file"
  gone() { [[ ! -e $marker ]]; }
  wait_until 30 gone && note "marker read"
  note "beside after the update: $(ls -A "$out/app" | tr "\n" " ")"
  sleep 2
  import -window root "$out/updated.png"
  [[ -n $new_pid ]] && kill "$new_pid"
' "$program" "$out" "$base" "$marker" "$older" 2>/dev/null

failures=0
expect "none exit 0"
expect "none check {\"ok\":false} "
expect "none no marker"
expect "missing update {\"err\":\"Download request failed with status: 404 Not Found\"}"
expect "missing marker 0.80.0"
expect "older window"
expect "pill"
expect "menu"
expect "told"
expect "older runs on"
expect "beside after the refusal: .show-changelog tasklark "
expect "beside after the update: tasklark "
expect "update exit 0"
expect "replaced"
expect "new window"
expect "new program runs from the same file"
expect "marker read"
# What the endpoint was asked, with which headers.
grep -q "^GET /files/latest.json accept=application/json agent=tasklark-updater/0.80.0$" "$out/standin.txt" ||
  { echo "FAIL: the manifest was not asked for as JSON by the updater"; failures=1; }
grep -q "^GET /files/text-first.zip accept=application/octet-stream agent=tasklark-updater/0.80.0$" "$out/standin.txt" ||
  { echo "FAIL: the package was not asked for as bytes by the updater"; failures=1; }
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
