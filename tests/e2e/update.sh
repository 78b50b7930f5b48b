#!/usr/bin/env bash
# The update on a virtual display, from a stand-in endpoint over HTTPS with a test authority.
# The program file is an older program (version 0.80.0, a small page that checks and runs
# perform_update); the endpoint offers the test program as 0.83.0, signed at test time by minisign.
#   no update (204):       perform_update ends the older program with 0, writes no marker
#   package answers 404:   perform_update fails with the status text; the marker "0.80.0" stays
#   update:                the file is replaced by the test program, which starts in its place,
#                          shows its window and reads (and deletes) the marker
# Screenshots are kept in the output.
# Usage: update.sh <older program> <tasklark-test> <minisign> <output folder>
set -uo pipefail
older=$1 newer=$2 minisign=$3
out=$4/run-$$
source "$(dirname "$0")/common.sh"
standin=$(cd "$(dirname "$0")/../../tools/standins" && pwd)
for tool in xdotool import node; do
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
cp "$older" "$program"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_WAIT"
  program=$0 out=$1 base=$2 marker=$3
  note() { echo "$*" >>"$out/seen.txt"; }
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

  run_older /files/latest.json update
  wait $pid; note "update exit $?"
  note "update $(cat "$out/update.txt" | tr "\n" " ")"
  cmp -s "$program" "$out/files/tasklark" && note "replaced"
  new=""
  shown() { new=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $new ]]; }
  wait_until 60 shown && note "new window"
  new_pid=$(xdotool getwindowpid "$new" 2>/dev/null)
  [[ $(readlink "/proc/$new_pid/exe") == "$program" ]] && note "new program runs from the same file"
  gone() { [[ ! -e $marker ]]; }
  wait_until 30 gone && note "marker read"
  sleep 2
  import -window root "$out/updated.png"
  [[ -n $new_pid ]] && kill "$new_pid"
' "$program" "$out" "$base" "$marker" 2>/dev/null

failures=0
expect() { grep -qxF -- "$1" "$out/seen.txt" 2>/dev/null || { echo "FAIL: expected \"$1\""; failures=1; }; }
expect "none exit 0"
expect "none check {\"ok\":false} "
expect "none no marker"
expect "missing update {\"err\":\"Download request failed with status: 404 Not Found\"}"
expect "missing marker 0.80.0"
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
