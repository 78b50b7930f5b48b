#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for a fixed time. Not part of CI.
#   tools/fuzz/run.sh [seconds per target, default 60] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
shift || true
out=$root/build-fuzz

# name -> the sources it needs beside tools/fuzz/<name>_fuzz.cpp. A new target adds its line here
# (the sign-in's request-line parser: request_line -> its src/auth/ sources).
declare -A sources=(
  [record]="src/net/record.cpp"
  [codecs]="src/net/base64url.cpp src/net/form.cpp src/net/utf8.cpp"
  [request_line]="src/auth/loopback.cpp src/auth/pairs.cpp src/net/form.cpp src/net/utf8.cpp"
)
targets=("$@")
((${#targets[@]})) || targets=("${!sources[@]}")

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I"$root/src/net/include" -I"$root/src/shell/include" -I"$root/src/auth/include")
mkdir -p "$out"
for name in "${targets[@]}"; do
  [[ -v "sources[$name]" ]] || { echo "unknown fuzz target: $name" >&2; exit 2; }
  srcs=("$root/tools/fuzz/${name}_fuzz.cpp")
  for s in ${sources[$name]}; do srcs+=("$root/$s"); done
  echo "== $name: building ${srcs[*]#$root/}"
  clang++ "${flags[@]}" "${srcs[@]}" -o "$out/${name}_fuzz"
  corpus=$out/corpus/$name
  mkdir -p "$corpus"
  echo "== $name: running for ${seconds}s (seeds tools/fuzz/corpus/$name, corpus $corpus)"
  log=$out/$name.log
  set +e
  UBSAN_OPTIONS=print_stacktrace=1 "$out/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/${name}-" "$corpus" "$root/tools/fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  set -e
  grep -E '^(Done [0-9]+ runs|INFO: Seed|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==|SUMMARY|.*Test unit written)' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "== $name: FAILED (exit $status); log $log, input $out/${name}-*" >&2
    exit 1
  fi
  echo "== $name: no failure in ${seconds}s"
done
