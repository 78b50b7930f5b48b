#!/usr/bin/env bash
# Fuzzes the sign-in listener's request reading with libFuzzer for a fixed time (seconds, default
# 60) and prints what it ran. Needs clang with libFuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
work=${TASKLARK_FUZZ_DIR:-$root/build/fuzz/request-line}
mkdir -p "$work/corpus"
printf 'GET /?code=c&state=s HTTP/1.1\r\nHost: localhost\r\n\r\n' > "$work/corpus/redirect"
printf 'GET /favicon.ico HTTP/1.1\r\n' > "$work/corpus/favicon"
printf 'GET :80/%%2e/?a=%%ff+b&&c HTTP/1.1\n' > "$work/corpus/odd"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined \
  -I"$root/src/auth/include" -I"$root/src/shell/include" -I"$root/src/net/include" \
  "$root/tools/fuzz/request_line_target.cpp" "$root/src/auth/loopback.cpp" \
  "$root/src/auth/pairs.cpp" "$root/src/net/form.cpp" "$root/src/net/utf8.cpp" \
  -o "$work/request_line_fuzz"
echo "fuzzing the request line for ${seconds}s: $work/request_line_fuzz $work/corpus"
"$work/request_line_fuzz" -max_total_time="$seconds" -max_len=9000 -print_final_stats=1 \
  "$work/corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)|ERROR|SUMMARY'
