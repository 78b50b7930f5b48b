#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TASKLARK_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
cd "$build"
ctest --output-on-failure --timeout 1200
