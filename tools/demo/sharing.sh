#!/usr/bin/env bash
# The local sharing setup on one machine: a test authority, the identity stand-in with two people,
# the synchronisation server trusting the stand-in's keys and the program's origin, and two copies of
# the test program side by side, each signed in as its own person from its own data folders, with
# its own Secret Service. On the user's display, or on a virtual one (Xvfb) when there is none or
# with --xvfb. Ctrl+C (or SIGTERM) stops everything.
#
# Usage: tools/demo/sharing.sh [--xvfb] [--port N] [--folder DIR] [--program PATH]
#   --port N        where the server listens (default 8787, the page's built-in address, also for
#                   a page in a browser); the copies are told the server's address, so any port
#                   works: tests use 0, a free one
#   --folder DIR    keeps everything (server storage, both people's data) in DIR for a next run;
#                   without it a temporary folder is used and removed at the end (the stand-in's
#                   sessions end with it: sign in again on a next run)
#   --program PATH  what each copy runs (default: build/tasklark-test)
# DIR/ready.json says what runs once everything is up: {server, identity, people, display, folders}.
# Each person's folder has a page probe for tests: probe/in takes "<window label> <script>" lines,
# probe/out gets their answers (TASKLARK_TEST_PAGE_PROBE of the test program); window has the X id
# of its main window once it shows; start starts the copy (again) with its environment.
set -euo pipefail
trap 'echo "sharing: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TASKLARK_BUILD_DIR:-$root/build}
program=$build/tasklark-test
port=8787 folder="" xvfb=0
while (($#)); do
  case $1 in
    --xvfb) xvfb=1 ;;
    --port) port=$2; shift ;;
    --folder) folder=$2; shift ;;
    --program) program=$2; shift ;;
    -h | --help) sed -n '2,20s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "sharing.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "sharing: $*" >&2; }
fail() { say "$*"; exit 1; }
for tool in node dbus-run-session gnome-keyring-daemon xdg-open; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (./tools/install-deps.sh installs it)"
done
[[ -x $program ]] || fail "$program is missing: run ./tools/build.sh first"
[[ -f $root/server/dist/main.js ]] || fail "the server is not built: run ./tools/build.sh first"
[[ -d $root/tools/standins/identity/node_modules ]] || fail "the identity stand-in has no packages: run ./tools/build.sh first"

if [[ -z $folder ]]; then
  folder=$(mktemp -d "${TMPDIR:-/tmp}/tasklark-sharing.XXXXXX")
  keep=0
else
  mkdir -p "$folder" && folder=$(cd "$folder" && pwd)
  keep=1
fi
rm -f "$folder/ready.json"

pids=()
stop() {
  trap - INT TERM EXIT
  # Each copy is a process group of its own (program, its bus and keyring).
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ((keep)) || rm -rf "$folder"
  say "stopped"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT
# Started in a group of its own, so that stop() reaches everything it starts.
start() { setsid "$@" & pids+=($!); }
# wait_until seconds command...: polls until the command succeeds.
source "$root/tests/e2e/wait.sh"
json() { node -e 'process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))' "$1" "$2"; }

[[ -f $folder/tls/server.crt ]] || "$root/tools/standins/tls/make-test-ca.sh" "$folder/tls" >/dev/null

# The two people; the stand-in signs in the one its browser names (STANDIN_LOGIN_HINT).
names=(ann ben)
declare -A person=(
  [ann]='{"oid": "a11ce000-0000-4000-8000-00000000a001", "name": "Ann Archer", "preferred_username": "ann@example.org", "groups": ["tasklark-members"]}'
  [ben]='{"oid": "b0b00000-0000-4000-8000-00000000b002", "name": "Ben Baker", "preferred_username": "ben@example.org", "groups": ["tasklark-members"]}'
)
rm -f "$folder/identity.ready"
cat >"$folder/identity.json" <<EOF
{"tls_dir": "$folder/tls", "ready_file": "$folder/identity.ready", "person": ${person[ann]}, "people": [${person[ben]}]}
EOF
start node "$root/tools/standins/identity/server.mjs" "$folder/identity.json" >"$folder/identity.log" 2>&1
wait_until 30 test -s "$folder/identity.ready" || fail "the identity stand-in did not start: $(tail -5 "$folder/identity.log")"
identity=$(cat "$folder/identity.ready")

cat >"$folder/server.json" <<EOF
{
  "host": "localhost", "port": $port,
  "tlsCert": "tls/server.crt", "tlsKey": "tls/server.key", "dataFile": "server.sqlite",
  "origin": "tasklark://localhost",
  "issuer": "$(json "$identity" issuer)", "audience": "$(json "$identity" audience)",
  "jwks": "$(json "$identity" jwks_uri)", "group": "tasklark-members",
  "signIn": {"tenantId": "$(json "$identity" tenant)", "clientId": "$(json "$identity" client_id)",
             "scope": "$(json "$identity" audience)/Tasks.ReadWrite"},
  "logLevel": "warn"
}
EOF
# The key set is served with the test authority.
NODE_EXTRA_CA_CERTS=$folder/tls/ca.crt start node "$root/server/dist/main.js" --config "$folder/server.json" \
  >"$folder/server.log" 2>&1
listening() { grep -q 'listening on ' "$folder/server.log"; }
wait_until 30 listening || fail "the server did not start: $(tail -5 "$folder/server.log")"
server=$(sed -n 's/.*listening on \(\S*\).*/\1/p' "$folder/server.log" | head -1)

if ((xvfb)) || [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb >/dev/null || fail "no display, and Xvfb is not installed"
  rm -f "$folder/display"
  start Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log"
  wait_until 30 test -s "$folder/display" || fail "Xvfb did not start: $(tail -5 "$folder/xvfb.log")"
  DISPLAY=:$(cat "$folder/display")
  export DISPLAY
  say "on a virtual display ($DISPLAY)"
fi
# The copies are X11 programs (the global shortcut is an X key grab).
export GDK_BACKEND=x11
unset WAYLAND_DISPLAY

# xdg-open's own reading of an Exec line takes no quotes.
browser=$root/tools/standins/identity/browser.mjs
[[ $browser != *[[:space:]]* ]] || fail "the stand-in browser's path has a space, which xdg-open cannot run: $browser"
# The shown windows of the program on the display (its class is the product's name, whatever the
# file is called).
windows() { { xdotool search --onlyvisible --classname "^tasklark\$" 2>/dev/null || true; } | sort; }
# Both copies open their main window at the same place: the first one moves aside once it shows.
new_window() { comm -13 <(echo "$1") <(windows) | head -1; }
shown() { [[ -n $(new_window "$1") ]]; }
# Notes a copy's window in its folder (for tests) once it shows; the first one moves aside.
note_window() { # name, windows before it started
  local id width x y
  wait_until 60 shown "$2" || { say "no window of $1's copy showed"; return; }
  id=$(new_window "$2")
  echo "$id" >"$folder/$1/window"
  [[ $1 == "${names[0]}" ]] || return 0
  eval "$(xdotool getwindowgeometry --shell "$id")"
  width=$WIDTH x=$X y=$Y
  xdotool windowmove "$id" $((x - width - 24 > 0 ? x - width - 24 : 0)) "$y"
}
for name in "${names[@]}"; do
  before=$(command -v xdotool >/dev/null && windows)
  home=$folder/$name
  mkdir -p "$home/data/applications" "$home/config" "$home/run" && chmod 700 "$home/run"
  # Its https handler, and its viewer of the local page that leads to the sign-in, is the stand-in
  # browser, whatever desktop runs xdg-open.
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=Sign-in stand-in browser"
    echo "Exec=$browser %u"
    echo "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;"
    echo "NoDisplay=true"
  } >"$home/data/applications/tasklark-standin-browser.desktop"
  printf '[Default Applications]\nx-scheme-handler/http=%s\nx-scheme-handler/https=%s\ntext/html=%s\n' \
    tasklark-standin-browser.desktop tasklark-standin-browser.desktop tasklark-standin-browser.desktop \
    >"$home/config/mimeapps.list"
  : >"$home/program.log"
  rm -f "$home/window"
  mkdir -p "$home/probe" && { [[ -p $home/probe/in ]] || mkfifo "$home/probe/in"; }
  # Its own data folders (auth.json, the page's storage), runtime folder, session bus and keyring:
  # two copies of the program run side by side as they would for two accounts of one machine. The
  # start is a script of the folder, so a test can start the copy again after it ended.
  {
    echo '#!/usr/bin/env bash'
    printf 'export %q\n' "DISPLAY=$DISPLAY" GDK_BACKEND=x11 "XDG_DATA_HOME=$home/data" \
      "XDG_CONFIG_HOME=$home/config" "XDG_RUNTIME_DIR=$home/run" "BROWSER=$browser" \
      "STANDIN_BROWSER_LOG=$home/browser.log" \
      "STANDIN_LOGIN_HINT=$(json "${person[$name]}" preferred_username)" \
      "TASKLARK_TEST_IDENTITY_LOGIN_BASE=$(json "$identity" base)" \
      "TASKLARK_TEST_CA_FILE=$folder/tls/ca.crt" "TASKLARK_TEST_SERVER_CERT_FILE=$folder/tls/server.crt" \
      "TASKLARK_TEST_SYNC_SERVER_BASE=$server" "TASKLARK_TEST_PAGE_PROBE=$home/probe"
    echo 'unset WAYLAND_DISPLAY'
    printf 'exec dbus-run-session -- bash -c %q %q >>%q 2>&1\n' '
      printf %s sharing-demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$0"' "$program" "$home/program.log"
  } >"$home/start"
  chmod +x "$home/start"
  start "$home/start"
  ! command -v xdotool >/dev/null || note_window "$name" "$before"
done

# From here the user takes the steps in the windows (README, "Try sharing on one machine"): each
# signs in from its options menu (the stand-in's browser answers as that copy's person), Ann shares
# a workspace with Ben, Ben types in it. e2e.sharing and tools/bench/sharing-latency.mjs take the
# same steps through tools/demo/flows.mjs.

node -e 'process.stdout.write(JSON.stringify({
  server: process.argv[1], identity: JSON.parse(process.argv[2]).base, display: process.env.DISPLAY,
  people: JSON.parse(process.argv[3]), folders: JSON.parse(process.argv[4]),
}) + "\n")' "$server" "$identity" "[${person[ann]}, ${person[ben]}]" \
  "$(printf '["%s/ann", "%s/ben"]' "$folder" "$folder")" >"$folder/ready.json.tmp"
mv "$folder/ready.json.tmp" "$folder/ready.json"
say "server $server, identity stand-in $(json "$identity" base)"
say "first window: Ann Archer ($folder/ann), second window: Ben Baker ($folder/ben)"
say "Ctrl+C stops everything"
# Until a signal, or until every copy and service has ended.
wait
