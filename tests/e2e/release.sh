#!/usr/bin/env bash
# A release made by tools/release.sh with a throw-away key, served by the update stand-in, taken by
# an installed older copy. The release program asks only the real endpoint and trusts only its built-in
# key, so the release here is of the test program (the same code, stripped the same way) and the
# older copy is the test program built as 0.80.0, installed by `cmake --install` in its place:
#   release.sh         says "ready" after its own checks; its manifest names this build's platform key
#   tampered package   release.sh's check refuses it; nothing is ready
#   cannot write       installed where the user may not change files, the copy says why it cannot
#                      replace itself when asked to update, and keeps running as it was
#   update             the installed copy finds the release at start (the "Update" pill), updates from
#                      the title-bar menu, and the release's program runs from the installed file
#   "What's new"       shows after the update, and not at the next start
# Screenshots are kept in the output.
# Usage: release.sh <build folder> <older program> <output folder>
set -uo pipefail
build=$1 older=$2
out=$3/run-$$
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/common.sh"
need_tools openbox xdotool import convert node minisign
failures=0
fail() { echo "FAIL: $*"; failures=1; }

"$root/tools/standins/tls/make-test-ca.sh" "$out/tls"
mkdir -p "$out/files" "$out/key"
minisign -G -W -p "$out/key/pub" -s "$out/key/sec" >/dev/null 2>&1
node "$root/tools/standins/update/server.mjs" "$out/tls" "$out/files" >"$out/standin.txt" 2>&1 & standin_pid=$!
trap 'kill $standin_pid 2>/dev/null' EXIT
source "$E2E_WAIT"
wait_until 20 grep -q "^listening " "$out/standin.txt"
base=https://localhost:$(sed -n "s/^listening //p" "$out/standin.txt")

release() { # output folder
  "$root/tools/release.sh" --build "$build" --program tasklark-test --key "$out/key/sec" \
    --public-key "$out/key/pub" --url "$base/files" --out "$1"
}
release "$out/files" >"$out/release.txt" 2>&1 || fail "release.sh failed: $(cat "$out/release.txt")"
grep -q "^ready: $out/files/latest.json" "$out/release.txt" || fail "release.sh did not say ready: $(cat "$out/release.txt")"
arch=$(uname -m)
package=tasklark-test-0.83.0-linux-$arch-bin
node -e '
  const m = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const p = m.platforms?.[process.argv[2]];
  if (m.version !== "0.83.0" || !m.notes || !m.pub_date || p?.url !== process.argv[3] || !p?.signature) process.exit(1);
' "$out/files/latest.json" "linux-$arch-bin" "$base/files/$package" ||
  fail "the manifest is not the release's: $(cat "$out/files/latest.json")"

# A package changed after signing: release.sh's own check must refuse it (run on a copy).
mkdir -p "$out/tampered"
cp "$out/files/latest.json" "$out/files/$package" "$out/tampered/"
printf x >>"$out/tampered/$package"
"$build/tools/release/release_tool" verify "$out/tampered/latest.json" "$out/tampered/$package" "$out/key/pub" \
  >"$out/tampered.txt" 2>&1 && fail "a tampered package passed the release's check"
grep -q "The signature verification failed" "$out/tampered.txt" || fail "tampered: $(cat "$out/tampered.txt")"

prefix=$out/prefix
cmake --install "$build" --prefix "$prefix" >"$out/install.txt" 2>&1 || fail "cmake --install: $(cat "$out/install.txt")"
program=$prefix/bin/tasklark
cp "$older" "$program"

export TASKLARK_TEST_CA_FILE=$out/tls/ca.crt
export TASKLARK_TEST_UPDATE_PUBLIC_KEY=$(base64 -w0 "$out/key/pub")
export TASKLARK_TEST_UPDATE_ENDPOINT=$base/files/latest.json
export TASKLARK_TEST_PAGE_PROBE=$out/probe
mkdir -p "$out/probe" && mkfifo "$out/probe/in"
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  source "${E2E_WAIT%/*}/title_bar.sh"
  program=$0 out=$1 older=$2
  openbox >"$out/openbox.log" 2>&1 &
  window() { # waits for the visible main window and the page in it; sets id and pid
    id=""
    shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
    wait_until 60 shown && probe_opened "$TASKLARK_TEST_PAGE_PROBE" || return 1
    pid=$(xdotool getwindowpid "$id")
  }
  dialog() { # the changelog dialog'"'"'s title, or null
    probe "$TASKLARK_TEST_PAGE_PROBE" "return document.getElementById(\"changelog-title\")?.textContent ?? null"
  }

  "$program" 2>"$out/older.stderr" &
  window || { note "no older window"; exit 0; }
  older_pid=$pid
  wait_until 60 update_pill_shown "$id" "$out" && note "pill"
  import -window root "$out/pill.png"
  # Installed where the user may not change files (here: the immutable flag, which binds root too):
  # the update says why in a dialog, and the copy keeps running as it was.
  folder=${program%/*}
  if chattr +i "$folder" 2>/dev/null; then
    open_title_menu "$id" && xdotool key Down Down Down Down Down Down Return
    told() {
      [[ $(probe "$TASKLARK_TEST_PAGE_PROBE" "return document.body.innerText.includes(\"tasklark cannot replace itself: you may not change the files in $folder.\")") == "{\"ok\":true}" ]]
    }
    wait_until 60 told && note "told it cannot replace itself"
    import -window root "$out/cannot-replace.png"
    chattr -i "$folder"
    kill -0 "$older_pid" 2>/dev/null && cmp -s "$program" "$older" && note "kept running as it was"
    xdotool key Escape
  else
    note "immutable flag unavailable"
  fi
  open_title_menu "$id" && note "menu"
  xdotool key Down Down Down Down Down Down Return
  gone() { ! kill -0 "$1" 2>/dev/null; }
  wait_until 60 gone "$older_pid" && note "older ended"

  window || { note "no updated window"; exit 0; }
  [[ $(readlink "/proc/$pid/exe") == "$program" ]] && note "updated runs from the installed file"
  dialog_says() { [[ $(dialog) == *"$1"* ]]; }
  wait_until 30 dialog_says "s new\"}"
  import -window root "$out/whats-new.png"
  note "after update $(dialog)"
  [[ -e ${program%/*}/.show-changelog ]] || note "marker gone"
  kill "$pid"; wait_until 10 gone "$pid"

  "$program" 2>"$out/again.stderr" &
  window || { note "no window at the next start"; exit 0; }
  # "What'"'"'s new" would open right after the window is shown and focused.
  sleep 3
  import -window root "$out/next-start.png"
  note "next start $(dialog)"
  kill "$pid"
  wait_until 10 gone "$pid"
' "$program" "$out" "$older" 2>/dev/null

seen() { grep -qxF -- "$1" "$out/seen.txt" 2>/dev/null || fail "expected \"$1\""; }
seen "pill"
if ! grep -qx "immutable flag unavailable" "$out/seen.txt" 2>/dev/null; then
  seen "told it cannot replace itself"
  seen "kept running as it was"
fi
seen "menu"
seen "older ended"
seen "updated runs from the installed file"
seen "after update {\"ok\":\"What's new\"}"
seen "marker gone"
seen "next start {\"ok\":null}"
cmp -s "$program" "$out/files/$package" || fail "the installed file is not the release's package"
grep -q "^GET /files/$package accept=application/octet-stream agent=tasklark-updater/0.80.0$" "$out/standin.txt" ||
  fail "the package was not downloaded by the installed copy"
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
