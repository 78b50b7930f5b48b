#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TASKLARK_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
cd "$build"
if ! ctest --output-on-failure --timeout 1200; then
  # The end of each failed test's output once more, last, where a reader of the log's tail sees it.
  awk '
    / Testing: / { name = $3 }
    /^Output:$/ { n = 0; collecting = 1; next }
    /^<end of output>$/ { collecting = 0; next }
    collecting && !(n == 0 && /^-+$/) { lines[n++] = $0 }
    collecting { next }
    /^Test Failed\.$|^Test time out\.|^Failed / {
      print "\n==== the end of " name "'"'"'s output"
      for (i = (n > 80 ? n - 80 : 0); i < n; i++) print lines[i]
    }
  ' Testing/Temporary/LastTest.log
  exit 8
fi
