#!/usr/bin/env bash
# npm ci for the synchronisation server, only when its package-lock.json changed since the last install
# (or nothing is installed). better-sqlite3 is compiled here against the machine's Node headers.
set -euo pipefail
server="$(cd "$(dirname "$0")/.." && pwd)/server"
mark="$server/node_modules/.tasklark-lock.sha256"
if [ -f "$mark" ] && sha256sum <"$server/package-lock.json" | cmp -s - "$mark"; then
  exit 0
fi
echo "Installing the server's npm packages (npm ci)"
# Build the native module from source: its prebuilt download is not from the npm registry.
export npm_config_build_from_source=true
if [ -z "${npm_config_nodedir:-}" ] && [ -f /usr/include/node/node.h ]; then
  export npm_config_nodedir=/usr
fi
(cd "$server" && npm ci --no-audit --no-fund --loglevel=error)
sha256sum <"$server/package-lock.json" >"$mark"
