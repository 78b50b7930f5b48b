#!/usr/bin/env bash
# Installs what is missing and builds everything (host and page) into $TASKLARK_BUILD_DIR, else build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TASKLARK_BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
