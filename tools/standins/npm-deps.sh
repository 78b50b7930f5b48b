#!/usr/bin/env bash
# npm ci for a stand-in's folder, only when its package-lock.json changed since the last install.
#   npm-deps.sh DIR
set -euo pipefail
dir=$(cd "${1:?usage: npm-deps.sh DIR}" && pwd)
mark="$dir/node_modules/.tasklark-lock.sha256"
if [ -f "$mark" ] && sha256sum <"$dir/package-lock.json" | cmp -s - "$mark"; then
  exit 0
fi
echo "Installing the npm packages of $dir (npm ci)"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
sha256sum <"$dir/package-lock.json" >"$mark"
