#!/usr/bin/env bash
# The local sharing setup end to end on a virtual display: tools/demo/sharing.sh starts the identity
# stand-in with two people, the server and two copies side by side, each copy being a host with the
# program's setup, commands and web-view trust (sync_reach_host). Each copy's page, served from the
# program's origin, reads the sign-in settings from the server, signs in as its own person through
# the browser stand-in, calls the REST API with its token and opens the hub's WebSocket; both people
# end up in the server's directory. Then a copy without the test certificate cannot reach the
# server: the web views trust it only through the test program's setting; one whose setting names
# a missing file does not start.
# Usage: sharing.sh <tools/demo/sharing.sh> <sync_reach_host> <output folder>
set -uo pipefail
script=$1 host=$2
out=$3/run-$$
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/wait.sh"
for tool in node gnome-keyring-daemon xdg-open Xvfb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/apt-packages.txt)"; exit 1; }
done

TASKLARK_SHARING_PEOPLE=2 "$script" --xvfb --port 0 --folder "$out/demo" --program "$host" >"$out/sharing.log" 2>&1 &
setup=$!
trap 'kill $setup 2>/dev/null' EXIT
finished() { grep -qsx "done" "$out/demo/ann/program.log" && grep -qsx "done" "$out/demo/ben/program.log"; }
wait_until 120 test -s "$out/demo/ready.json" || { echo "FAIL: the setup did not start"; cat "$out/sharing.log"; exit 1; }
ready=$(cat "$out/demo/ready.json")
wait_until 120 finished
# The copy without the test certificate, on the same display, against the same server.
field() { node -e 'process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))' "$ready" "$1"; }
DISPLAY=$(field display) TASKLARK_SHARING_SERVER=$(field server) timeout 60 "$host" >"$out/untrusted.txt" 2>"$out/untrusted.err" &
untrusted=$!
wait_until 60 grep -qsx "done" "$out/untrusted.txt"
kill $untrusted 2>/dev/null; wait $untrusted 2>/dev/null
# A certificate setting that names no readable file stops the start rather than trusting nothing.
DISPLAY=$(field display) TASKLARK_SHARING_SERVER=$(field server) TASKLARK_TEST_SERVER_CERT_FILE=$out/missing.crt \
  timeout 60 "$host" >"$out/missing.txt" 2>"$out/missing.err"
missing=$?
kill $setup; wait $setup

failures=0
fail() { echo "FAIL: $*"; failures=1; }
line() { sed -n "s/^$1 //p" "$2" 2>/dev/null | head -1; }
check() { # description, JSON, JavaScript condition on v
  node -e 'const v = JSON.parse(process.argv[1]); process.exit(eval(process.argv[2]) ? 0 : 1)' "$2" "$3" 2>/dev/null ||
    fail "$1: $2"
}
for who in "ann:Ann Archer" "ben:Ben Baker"; do
  name=${who%%:*} person=${who#*:} log=$out/demo/${who%%:*}/program.log
  check "$name: /api/config from the program's origin" "$(line config "$log")" \
    'v.status === 200 && typeof v.body.tenantId === "string" && typeof v.body.clientId === "string"'
  check "$name: signed in through the stand-in" "$(line account "$log")" "v.ok.name === '$person'"
  check "$name: /api/state with the bearer token" "$(line state "$log")" \
    'v.status === 200 && v.body.people.map((p) => p.name).sort().join() === "Ann Archer,Ben Baker"'
  check "$name: the hub's handshake over wss" "$(line hub "$log")" 'v.handshake === "{}\x1e"'
  [[ -s $out/demo/$name/data/com.velmora.tasklark/auth.json ]] || fail "$name: no auth.json in its own data folder"
done
check "without the test certificate" "$(line config "$out/untrusted.txt")" 'typeof v.failed === "string"'
[[ $missing == 101 ]] && grep -q "cannot read the trusted certificate $out/missing.crt" "$out/missing.err" ||
  fail "a missing certificate file: status $missing, $(tail -3 "$out/missing.err")"
[[ -d $out/demo ]] || fail "the setup removed a folder it was given"
pgrep -f "$out/demo/" >/dev/null && fail "processes of the setup outlived it: $(pgrep -af "$out/demo/")"
((failures)) && {
  for f in sharing.log demo/ann/program.log demo/ben/program.log demo/server.log untrusted.txt untrusted.err; do
    echo "--- $f"; tail -20 "$out/$f"
  done
}
exit $failures
