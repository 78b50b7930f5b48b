#!/usr/bin/env bash
# Installs what is missing, builds, and starts tasklark. Without a display it starts a virtual one (Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TASKLARK_BUILD_DIR:-$root/build}
"$root/tools/build.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: starting a virtual one (Xvfb on :99). Nothing will be visible on screen."
  Xvfb :99 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:99
  sleep 1
fi

if [ -x "$build/tasklark" ]; then
  exec "$build/tasklark"
fi

# Until the native host is built, the page runs in Chromium on its in-page stand-in of the shell.
echo "The native host is not built yet: opening the page in Chromium with the in-page stand-in shell."
cd "$root/web"
npx vite preview --host 127.0.0.1 --port 1421 --strictPort --bypass-lock --outDir "$build/web/dist" >/dev/null &
server=$!
trap 'kill $server 2>/dev/null' EXIT INT TERM
sleep 2
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox) # Chromium refuses to run as root with its sandbox
chromium "${sandbox[@]}" --no-first-run --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="${XDG_CACHE_HOME:-$HOME/.cache}/tasklark-page" --window-size=400,540 \
  --app="http://127.0.0.1:1421/index.html?label=main"
