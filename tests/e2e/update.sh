#!/usr/bin/env bash
# The update on a virtual display with a window manager, from a stand-in endpoint over HTTPS with a
# test authority. The endpoint offers the test program as 0.83.0, signed at test time by minisign.
# With the update host (0.80.0, a small page that checks and runs perform_update):
#   no update (204):       perform_update ends it with 0 and writes no marker
#   package answers 404:   perform_update fails with the status text; the marker "0.80.0" stays
# With the test program built as 0.80.0, its own page:
#   update:                the check at start shows the "Update" pill; "Update application" from
#                          the title-bar menu replaces the file by the test program, which starts
#                          in its place, reads (and deletes) the marker and opens "What's new"
# Screenshots are kept in the output.
# Usage: update.sh <update host> <older program> <tasklark-test> <minisign> <output folder>
set -uo pipefail
host=$1 older=$2 newer=$3 minisign=$4
out=$5/run-$$
source "$(dirname "$0")/common.sh"
standin=$(cd "$(dirname "$0")/../../tools/standins" && pwd)
for tool in openbox xdotool import convert node; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/apt-packages.txt)"; exit 1; }
done
[[ -x $minisign ]] || { echo "FAIL: minisign is not installed (tools/apt-packages.txt)"; exit 1; }

"$standin/tls/make-test-ca.sh" "$out/tls"
mkdir -p "$out/files" "$out/key" "$out/app"
"$minisign" -G -W -p "$out/key/pub" -s "$out/key/sec" >/dev/null 2>&1
cp "$newer" "$out/files/tasklark"
"$minisign" -S -s "$out/key/sec" -m "$out/files/tasklark" -x "$out/files/tasklark.minisig" \
  -t "tasklark 0.83.0" >/dev/null 2>&1

node "$standin/update/server.mjs" "$out/tls" "$out/files" >"$out/standin.txt" 2>&1 & standin_pid=$!
trap 'kill $standin_pid 2>/dev/null' EXIT
source "$E2E_WAIT"
wait_until 20 grep -q "^listening " "$out/standin.txt"
port=$(sed -n "s/^listening //p" "$out/standin.txt")
base=https://localhost:$port
arch=$(uname -m)
manifest() { # version, package path
  printf '{"version":"%s","notes":"test","platforms":{"linux-%s":{"url":"%s%s","signature":"%s"}}}' \
    "$1" "$arch" "$base" "$2" "$(base64 -w0 "$out/files/tasklark.minisig")"
}
manifest 0.83.0 /files/tasklark >"$out/files/latest.json"
manifest 0.83.0 /status/404 >"$out/files/missing.json"

export TASKLARK_TEST_CA_FILE=$out/tls/ca.crt
export TASKLARK_TEST_UPDATE_PUBLIC_KEY=$(base64 -w0 "$out/key/pub")
program=$out/app/tasklark
marker=$out/app/.show-changelog
cp "$host" "$program"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_WAIT"
  program=$0 out=$1 base=$2 marker=$3 older=$4
  note() { echo "$*" >>"$out/seen.txt"; }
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
  TASKLARK_TEST_UPDATE_ENDPOINT=$base/files/latest.json "$program" 2>"$out/update.stderr" & pid=$!
  id=""
  shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
  wait_until 60 shown && note "older window"
  # The "Update" pill is amber (rgb 251 191 36) in the title bar once the check found the update.
  pill() {
    import -window "$id" -crop 400x30+0+0 "$out/titlebar.png" 2>/dev/null &&
      convert "$out/titlebar.png" -format %c histogram:info:- | grep -qi "#FBBF24"
  }
  wait_until 60 pill && note "pill"
  import -window root "$out/pill.png"
  # "Update application" is the sixth entry the keyboard reaches in the title-bar menu.
  windows() { xdotool search --onlyvisible --name "" 2>/dev/null | wc -l; }
  before=$(windows)
  xdotool mousemove --window "$id" 120 14 click 3
  menu() { (($(windows) > before)); }
  wait_until 10 menu && note "menu"
  import -window root "$out/menu.png"
  xdotool key Down Down Down Down Down Down Return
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
  sleep 2
  import -window root "$out/updated.png"
  [[ -n $new_pid ]] && kill "$new_pid"
' "$program" "$out" "$base" "$marker" "$older" 2>/dev/null

failures=0
expect() { grep -qxF -- "$1" "$out/seen.txt" 2>/dev/null || { echo "FAIL: expected \"$1\""; failures=1; }; }
expect "none exit 0"
expect "none check {\"ok\":false} "
expect "none no marker"
expect "missing update {\"err\":\"Download request failed with status: 404 Not Found\"}"
expect "missing marker 0.80.0"
expect "older window"
expect "pill"
expect "menu"
expect "update exit 0"
expect "replaced"
expect "new window"
expect "new program runs from the same file"
expect "marker read"
# What the endpoint was asked, with which headers.
grep -q "^GET /files/latest.json accept=application/json agent=tasklark-updater/0.80.0$" "$out/standin.txt" ||
  { echo "FAIL: the manifest was not asked for as JSON by the updater"; failures=1; }
grep -q "^GET /files/tasklark accept=application/octet-stream agent=tasklark-updater/0.80.0$" "$out/standin.txt" ||
  { echo "FAIL: the package was not asked for as bytes by the updater"; failures=1; }
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
