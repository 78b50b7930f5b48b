#!/usr/bin/env bash
# npm ci for the page, only when package-lock.json changed since the last install (or nothing is installed).
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)/web"
mark="$web/node_modules/.tasklark-lock.sha256"
if [ -f "$mark" ] && sha256sum <"$web/package-lock.json" | cmp -s - "$mark"; then
  exit 0
fi
echo "Installing the page's npm packages (npm ci)"
(cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
sha256sum <"$web/package-lock.json" >"$mark"
