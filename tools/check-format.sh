#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from clang-format's output.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc' 2>/dev/null || find src manifest tests -name '*.[ch]pp')
((${#files[@]})) || exit 0
clang-format --dry-run --Werror "${files[@]}"
