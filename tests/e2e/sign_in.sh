#!/usr/bin/env bash
# Sign-in end to end on a virtual display: the test program against the identity stand-in over
# HTTPS with a test authority, the browser being the stand-in's (xdg-open runs it through BROWSER),
# the sealing key in a gnome-keyring unlocked with a test password. The sign-in commands are called
# from the program's own page through its bridge (by the page probe): auth_sign_in answers the
# stand-in's person, the browser is shown the success page, auth.json is owner-only with no
# clear-text token; after a restart auth_account answers the same person, and ten auth_token calls
# at once cost exactly one token request. While the first sign-in's browser is open, no process of
# the machine shows the authorize address, its state or its challenge in its arguments or
# environment, and codes sent by another process with a guessed or altered state are turned away
# without ending the wait. Right after the sign-in the page reaches its sync server's address through
# the web engine, as its sync engine then does: the engine's network process comes through its first
# connection although XDG_DATA_DIRS hides the desktop's settings schemas, and nothing logs a GLib
# error. The page's content policy holds in the web engine: the same server by another name and a
# script slipped into the page are refused.
# Usage: sign_in.sh <tasklark-test> <identity stand-in folder> <output folder>
set -uo pipefail
host=$1 standin=$2
out=$3/run-$$
source "$(dirname "$0")/common.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in node gnome-keyring-daemon xdg-open curl; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/apt-packages.txt)"; exit 1; }
done

"$root/tools/standins/tls/make-test-ca.sh" "$out/tls" >/dev/null
printf '{"tls_dir": "%s", "ready_file": "%s"}\n' "$out/tls" "$out/identity.ready" >"$out/identity.json"
node "$standin/server.mjs" "$out/identity.json" >"$out/identity.log" 2>&1 & standin_pid=$!
# The browser stays open until this file exists; whatever happens, it is let go at the end.
export STANDIN_BROWSER_HOLD=$out/release
trap 'touch "$STANDIN_BROWSER_HOLD"; kill $standin_pid 2>/dev/null' EXIT
source "$(dirname "$0")/wait.sh"
wait_until 30 test -s "$out/identity.ready" || { echo "FAIL: the identity stand-in did not start"; exit 1; }
ready=$(cat "$out/identity.ready")
field() { node -e 'process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))' "$ready" "$1"; }
base=$(field base) tenant=$(field tenant) client=$(field client_id)
stats() { curl -s --cacert "$out/tls/ca.crt" "$base/_control/stats"; }

mkdir -p "$out/empty" "$out/run" && chmod 700 "$out/run"
export TASKLARK_TEST_IDENTITY_LOGIN_BASE=$base TASKLARK_TEST_CA_FILE=$out/tls/ca.crt
export TASKLARK_TEST_SERVER_CERT_FILE=$out/tls/server.crt
# No sync server runs here: the stand-in stands at its address, the one the page's policy lets it reach.
export TASKLARK_TEST_SYNC_SERVER_BASE=$base
export BROWSER=$standin/browser.mjs STANDIN_BROWSER_LOG=$out/browser.log
# No desktop's https handler may come before BROWSER.
export XDG_DATA_DIRS=$out/empty XDG_RUNTIME_DIR=$out/run

mkdir -p "$out/probe" && mkfifo "$out/probe/in"
export TASKLARK_TEST_PAGE_PROBE=$out/probe E2E_PROBE=$(dirname "$0")/probe.sh
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
  source "$E2E_WAIT"
  source "$E2E_PROBE"
  host=$0 out=$1 tenant=$2 client=$3 base=$4 elsewhere=$5
  printf %s test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The page'"'"'s calls of host commands, as its shell module makes them: each answer is the reply.
  bridge="const call = async (name, args = {}) => JSON.parse(await window.webkit.messageHandlers"
  bridge+=".tasklark.postMessage(JSON.stringify({op: \"command\", args: {name, args}})));"
  ask() { # log, label, script
    local answer
    answer=$(probe "$TASKLARK_TEST_PAGE_PROBE" "$bridge $3") &&
      echo "$2 $(node -e "process.stdout.write(JSON.stringify(JSON.parse(process.argv[1]).ok))" "$answer")" >>"$1"
  }
  run() { # log, sign-in arguments or nothing
    local log=$out/$1
    "$host" 2>>"$out/stderr.txt" & local pid=$!
    probe_opened "$TASKLARK_TEST_PAGE_PROBE"
    if [[ -n ${2:-} ]]; then
      ask "$log" sign_in "return await call(\"auth_sign_in\", $2);"
      # The sync server'"'"'s address the page was handed, as its sync engine reads it.
      ask "$log" reach "const base = window.__TASKLARK_NATIVE__.values.syncServerBase; return await fetch(base + \"/_control/stats\", {mode: \"no-cors\"}).then((r) => r.type, (e) => String(e));"
      # The same server by another name, and a script slipped into the page: both refused by its policy.
      ask "$log" policy "const seen = []; document.addEventListener(\"securitypolicyviolation\", (e) => seen.push(e.effectiveDirective)); const script = document.createElement(\"script\"); script.textContent = \"window.slipped = true\"; document.body.append(script); const elsewhere = await fetch(\"$elsewhere/_control/stats\", {mode: \"no-cors\"}).then((r) => r.type, () => \"refused\"); await new Promise((settle) => setTimeout(settle, 100)); return {ran: window.slipped === true, elsewhere, seen: [...new Set(seen)].sort()};"
    fi
    ask "$log" account "return await call(\"auth_account\");"
    # Ten callers at once while no usable token is cached.
    ask "$log" tokens "return await Promise.all(Array.from({length: 10}, () => call(\"auth_token\")));"
    echo done >>"$log"
    kill $pid; wait $pid 2>/dev/null
  }
  run first.txt "{\"tenantId\": \"$tenant\", \"clientId\": \"$client\", \"scope\": \"api://tasklark-sync/Tasks.ReadWrite\"}"
  stat -c %a "$XDG_DATA_HOME/com.velmora.tasklark/auth.json" >"$out/mode.txt" 2>/dev/null
  stat -c %a "$XDG_DATA_HOME/com.velmora.tasklark" >"$out/folder-mode.txt" 2>/dev/null
  cp "$XDG_DATA_HOME/com.velmora.tasklark/auth.json" "$out/auth.json" 2>/dev/null
  run second.txt
' "$host" "$out" "$tenant" "$client" "$base" "${base/127.0.0.1/localhost}" 2>/dev/null &
display=$!
# The browser opens once the program has started and its page asked for the sign-in.
if wait_until 120 test -s "$out/browser.log"; then
  node "$(dirname "$0")/hijack_attempt.mjs" "$out/browser.log" >"$out/hijack.json" 2>"$out/hijack.err"
else
  echo "the browser never opened" >"$out/hijack.err"
fi
touch "$STANDIN_BROWSER_HOLD"
# The counts of the stand-in are read between the two runs: once the first run is done.
wait_until 120 grep -qx done "$out/first.txt"
before=$(stats)
wait $display
after=$(stats)

failures=0
fail() { echo "FAIL: $*"; failures=1; }
line() { sed -n "s/^$1 //p" "$2" 2>/dev/null | head -1; }
json() { node -e 'const v = JSON.parse(process.argv[1]); process.stdout.write(String(eval(process.argv[2])))' "$1" "$2" 2>/dev/null; }
signed_in=$(line sign_in "$out/first.txt")
[[ $(json "$signed_in" 'typeof v.ok?.id') == string && $(json "$signed_in" 'v.ok.name') == "Test Person" ]] ||
  fail "auth_sign_in answered $signed_in"
[[ $(line reach "$out/first.txt") == '"opaque"' ]] || fail "the page did not reach a server after the sign-in: $(line reach "$out/first.txt")"
policy=$(line policy "$out/first.txt")
[[ $(json "$policy" '!v.ran && v.elsewhere === "refused" && v.seen.join() === "connect-src,script-src-elem"') == true ]] ||
  fail "the page's content policy let through: $policy"
! grep -E -- "-ERROR \*\*" "$out/stderr.txt" || fail "a GLib error ended a process of the program"
[[ $(line account "$out/first.txt") == "$signed_in" ]] || fail "auth_account after sign-in: $(line account "$out/first.txt")"
grep -q "You're signed in to tasklark." "$out/browser.log" 2>/dev/null || fail "the browser was not shown the success page"
[[ $(cat "$out/mode.txt" 2>/dev/null) == 600 ]] || fail "auth.json mode $(cat "$out/mode.txt" 2>/dev/null), not 600"
[[ $(cat "$out/folder-mode.txt" 2>/dev/null) == 700 ]] || fail "its folder's mode is not 700"
stored=$(json "$(cat "$out/auth.json" 2>/dev/null)" 'v.refresh_token')
[[ $stored == tasklark-sealed:1:* ]] || fail "the stored refresh token is not sealed: $stored"
hijack=$(cat "$out/hijack.json" 2>/dev/null)
[[ $(json "$hijack" 'v.found.length') == 0 ]] || fail "the sign-in's secrets showed in: $(json "$hijack" 'v.found.join("; ")')"
[[ $(json "$hijack" 'v.browser_seen && v.scanned > 20') == true ]] ||
  fail "the scan did not see the open browser: $hijack $(cat "$out/hijack.err" 2>/dev/null)"
[[ $(json "$hijack" 'v.injected.length === 4 && v.injected.every((i) => i.status === 200 && i.failure_page)') == true ]] ||
  fail "codes with a wrong state were not turned away with the failure page: $(json "$hijack" 'JSON.stringify(v.injected)')"
first_tokens=$(line tokens "$out/first.txt")
[[ $(json "$first_tokens" 'new Set(v.map((t) => t.ok)).size') == 1 && $(json "$first_tokens" 'typeof v[0].ok') == string ]] ||
  fail "tokens after sign-in: $first_tokens"
[[ $(json "$before" 'v.token_requests') == 1 ]] || fail "sign-in with its token cache: $before"

[[ $(line account "$out/second.txt") == "$signed_in" ]] || fail "auth_account after a restart: $(line account "$out/second.txt")"
tokens=$(line tokens "$out/second.txt")
[[ $(json "$tokens" 'v.length') == 10 && $(json "$tokens" 'new Set(v.map((t) => t.ok)).size') == 1 &&
   $(json "$tokens" 'typeof v[0].ok') == string ]] || fail "ten auth_token calls after a restart: $tokens"
[[ $(json "$tokens" 'v[0].ok') != $(json "$first_tokens" 'v[0].ok') ]] || fail "the token after a restart is not a fresh one"
[[ $(json "$after" 'v.token_requests') == 2 && $(json "$after" 'v.refresh_grants') == 1 ]] ||
  fail "ten callers made more than one refresh: $after"
((failures)) && { echo "--- first run"; cat "$out/first.txt"; echo "--- second run"; cat "$out/second.txt"; echo "--- stderr"; tail -20 "$out/stderr.txt"; }
exit $failures
