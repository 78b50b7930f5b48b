#!/usr/bin/env bash
# Updates that must never leave a broken program, on a virtual display with a window manager, from
# the update stand-in over HTTPS. Each case offers one signed package to the update host (0.80.0,
# whose page checks, runs perform_update and prints the answers) installed at app/tasklark:
#   refused:      one copy is offered in turn a program that needs a library missing here, one for
#                 aarch64, one the kernel refuses to run, an archive whose "tasklark" is a link to
#                 /bin/sh, programs that open a library missing here only when first needed (the
#                 HTTPS library, the archive library): the page is told why, the copy runs on, its
#                 file stays as it was with nothing beside it but the changelog marker
#   ended:        the install killed (SIGKILL) while it writes the new file, and just before it
#                 renames it over the program: the file stays as it was; the next start removes what
#                 the install left beside it
#   second copy:  two copies run from the file, on two profiles; the first updates (the test
#                 program comes up in its place), then the second does: it finds its place though
#                 its file was replaced, and never writes "tasklark (deleted)"
# After each case the program file starts and shows its window (the next case's start) and nothing
# but the marker is beside it.
# Usage: update_faults.sh <update host> <tasklark-test> <minisign> <output folder>
set -uo pipefail
host=$1 newer=$2 minisign=$3
out=$4/run-$$
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/update_endpoint.sh"
source "$(dirname "$0")/update_packages.sh"

cp "$newer" "$out/files/tasklark" && sign tasklark
manifest 0.83.0 tasklark >"$out/files/tasklark.json"
package_needing_a_missing_library "$newer" needs-gone
package_of_another_machine "$newer" aarch64
package_the_kernel_refuses "$newer" object
package_with_a_link link.zip
late=$(libraries_opened_later "$newer")
curl_soname=$(grep curl <<<"$late") zip_soname=$(grep zip <<<"$late")
[[ -n $curl_soname && -n $zip_soname ]] || { echo "FAIL: no libraries opened later found in $newer: $late"; exit 1; }
package_opening_a_missing_library "$newer" opens-curl "$curl_soname"
package_opening_a_missing_library "$newer" opens-zip "$zip_soname"
for name in needs-gone aarch64 object link.zip opens-curl opens-zip; do
  sign "$name" && manifest 0.83.0 "$name" >"$out/files/$name.json"
done
program=$out/app/tasklark
cp "$host" "$program"

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1 base=$2 host=$3
  openbox >"$out/openbox.log" 2>&1 &
  beside() { ls -A "$(dirname "$program")" | grep -vx tasklark | tr "\n" " "; }
  go=$out/go
  # start NAME ENDPOINT [VAR=value...]: the host at app/tasklark. With the go file set it reports
  # its check, then updates each time the file appears; else it updates once. Waits for its first
  # report of an update (of its check with the go file), or its end.
  start() {
    local name=$1 endpoint=$2 line=update
    shift 2
    [[ $* == *TASKLARK_TEST_UPDATE_GO* ]] && line=check
    env "$@" TASKLARK_TEST_UPDATE_ENDPOINT=$base$endpoint "$program" >"$out/$name.txt" \
      2>"$out/$name.stderr" & pid=$!
    reported() { grep -q "^$line " "$out/$name.txt" || ! kill -0 $pid 2>/dev/null; }
    wait_until 120 reported
  }
  has_window() { [[ -n $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) ]]; }
  # A program file that starts and shows its window, with only the marker beside it then.
  came_up() { # case
    wait_until 60 has_window tasklark-update-host && note "$1: starts and shows its window"
    note "$1: beside: $(beside)"
  }
  updates() { grep -c "^update " "$out/$1.txt"; }

  # One copy tries each package in turn.
  start refused /files/latest.json TASKLARK_TEST_UPDATE_GO=$go
  came_up refused
  n=0
  for name in needs-gone aarch64 object link.zip opens-curl opens-zip; do
    cp "$out/files/$name.json" "$out/files/latest.json"
    touch "$go"
    n=$((n + 1))
    tried() { (($(updates refused) >= n)) || ! kill -0 $pid 2>/dev/null; }
    wait_until 120 tried
    note "$name: $(grep "^update " "$out/refused.txt" | sed -n "${n}p")"
    kill -0 $pid 2>/dev/null && cmp -s "$program" "$host" && note "$name: runs on, file kept"
    note "$name: beside: $(beside)"
  done
  kill $pid; wait $pid 2>/dev/null

  # Ended while writing; the next copy starts, then is ended just before the rename.
  rm -f "$(dirname "$program")/.show-changelog"
  start killed-writing /files/tasklark.json TASKLARK_TEST_UPDATE_KILL_AT=writing
  wait $pid; note "killed writing: exit $?"
  ended() { # case
    cmp -s "$program" "$host" && note "$1: file kept"
    note "$1: left $(beside | grep -o "\.tasklark\.[a-z]*-" | sort | tr "\n" " ")"
  }
  ended "killed writing"
  start killed-renaming /files/tasklark.json TASKLARK_TEST_UPDATE_KILL_AT=renaming TASKLARK_TEST_UPDATE_GO=$go
  came_up "killed writing"
  touch "$go"
  wait $pid; note "killed renaming: exit $?"
  ended "killed renaming"

  # Two copies from the file, each on its own profile (one copy runs per profile); the second
  # updates once the first has.
  start second /files/tasklark.json TASKLARK_TEST_UPDATE_GO=$go XDG_DATA_HOME=$out/second-data
  second=$pid
  came_up "killed renaming"
  start first /files/tasklark.json; first=$pid
  wait $first; note "first: exit $?"
  wait_until 60 has_window tasklark && note "first: the new program came up"
  touch "$go"
  wait $second; note "second: exit $?"
  cmp -s "$program" "$out/files/tasklark" && note "second: file is the new program"
  two() { (($(xdotool search --onlyvisible --name "^tasklark\$" 2>/dev/null | wc -l) == 2)); }
  wait_until 60 two && note "second: its new program came up too"
  import -window root "$out/second.png"
  note "second: beside: $(beside)"
  for id in $(xdotool search --onlyvisible --name "^tasklark\$" 2>/dev/null); do
    kill "$(xdotool getwindowpid "$id")" 2>/dev/null
  done
' "$program" "$out" "$base" "$host" 2>/dev/null

failures=0
refused() { # name, text
  expect "$1: update {\"err\":\"$2\"}"
  expect "$1: runs on, file kept"
  expect "$1: beside: .show-changelog "
}
expect "refused: starts and shows its window"
expect "refused: beside: "
needed=$(readelf -d "$out/files/needs-gone" | sed -n 's/.*(NEEDED).*\[\(lix[^]]*\)\].*/\1/p')
refused needs-gone "the new version cannot start here: tasklark: error while loading shared libraries: $needed: cannot open shared object file: No such file or directory"
refused aarch64 "invalid updater binary format"
refused object "the new version cannot start here: Exec format error"
refused link.zip "binary for the current target not found in the archive"
for soname in "$curl_soname" "$zip_soname"; do
  gone=lix${soname#lib} name=opens-$(grep -o 'curl\|zip' <<<"$soname" | head -1)
  refused "$name" "the new version cannot start here: cannot load $gone: $gone: cannot open shared object file: No such file or directory"
done
for at in writing renaming; do
  expect "killed $at: exit 137"
  expect "killed $at: file kept"
  expect "killed $at: starts and shows its window"
  expect "killed $at: beside: .show-changelog "
done
expect "killed writing: left .tasklark.new- "
expect "killed renaming: left .tasklark.new- .tasklark.old- "
expect "first: exit 0"
expect "first: the new program came up"
expect "second: exit 0"
expect "second: file is the new program"
expect "second: its new program came up too"
expect "second: beside: "
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
