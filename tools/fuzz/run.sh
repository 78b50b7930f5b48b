#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $TASKLARK_FUZZ_OUT) and runs each for a fixed time, then prints per target its
# runs, seconds, coverage and findings. Exits 1 when any target found something.
#   tools/fuzz/run.sh [seconds per target, default 60] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
shift || true
out=${TASKLARK_FUZZ_OUT:-$root/build-fuzz}

# name -> the sources it needs beside tools/fuzz/<name>_fuzz.cpp. A new target adds its line here
# (the sign-in's request-line parser: request_line -> its src/auth/ sources).
declare -A sources=(
  [record]="src/net/record.cpp"
  [codecs]="src/net/base64url.cpp src/net/form.cpp src/net/utf8.cpp"
  [request_line]="src/auth/loopback.cpp src/auth/pairs.cpp src/net/form.cpp src/net/utf8.cpp"
  [bridge]="src/shell/bridge.cpp src/shell/accelerator.cpp src/lib/command_args.cpp"
  [session]="src/auth/records.cpp src/auth/session_file.cpp src/auth/sealing.cpp
    src/auth/secret_service.linux.cpp src/auth/sign_in.cpp src/auth/tokens.cpp src/auth/loopback.cpp
    src/auth/pairs.cpp src/net/record.cpp src/net/base64url.cpp src/net/form.cpp src/net/utf8.cpp
    src/net/https.cpp src/shell/files.cpp"
  [minisign]="src/update/minisign.cpp"
  [manifest]="src/update/release_manifest.cpp src/update/target.cpp manifest/semver.cpp"
  [zip]="src/update/package.cpp"
)
# name -> the pkg-config modules it links, where it needs any.
declare -A modules=(
  [session]="libsodium libsecret-1 libcurl"
  [minisign]="libsodium"
  [zip]="libzip"
)
targets=("$@")
((${#targets[@]})) || mapfile -t targets < <(printf '%s\n' "${!sources[@]}" | sort)

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -DTASKLARK_BUNDLE_TYPE='"unknown"'
  -I"$root/src/net/include" -I"$root/src/shell/include" -I"$root/src/auth/include"
  -I"$root/src/lib/include" -I"$root/src/update/include" -I"$root/manifest/include")
mkdir -p "$out"
summary=()
failed=0
for name in "${targets[@]}"; do
  [[ -v "sources[$name]" ]] || { echo "unknown fuzz target: $name" >&2; exit 2; }
  srcs=("$root/tools/fuzz/${name}_fuzz.cpp")
  for s in ${sources[$name]}; do srcs+=("$root/$s"); done
  link=()
  if [[ -v "modules[$name]" ]]; then
    # shellcheck disable=SC2086
    read -ra link <<<"$(pkg-config --cflags --libs ${modules[$name]})"
  fi
  echo "== $name: building ${srcs[*]#"$root"/}"
  clang++ "${flags[@]}" "${srcs[@]}" "${link[@]}" -o "$out/${name}_fuzz"
  corpus=$out/corpus/$name
  mkdir -p "$corpus"
  echo "== $name: running for ${seconds}s (seeds tools/fuzz/corpus/$name, corpus $corpus)"
  log=$out/$name.log
  rm -f "$out/${name}"-crash-* "$out/${name}"-leak-* "$out/${name}"-timeout-* "$out/${name}"-oom-*
  set +e
  UBSAN_OPTIONS=print_stacktrace=1 "$out/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/${name}-" "$corpus" "$root/tools/fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  set -e
  grep -E '^(INFO: Seed|==[0-9]+==|SUMMARY|.*Test unit written)' "$log" || true
  # libFuzzer's last status line holds the coverage; "Done" the runs and the time.
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  runs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' "$log")
  took=$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log")
  findings=$(find "$out" -maxdepth 1 -name "${name}-*" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
  summary+=("$(printf '%-13s %12s %8s %7s %8s %7s %9s' "$name" "${runs:-?}" "${took:-?}" \
    "${cov:-?}" "${ft:-?}" "${corp:-?}" "$findings")")
  if [ "$status" -ne 0 ]; then
    echo "== $name: FAILED (exit $status); log $log, input $out/${name}-*" >&2
    failed=1
  else
    echo "== $name: no failure in ${seconds}s"
  fi
done
printf '\n%-13s %12s %8s %7s %8s %7s %9s\n' target runs seconds cov features corpus findings
printf '%s\n' "${summary[@]}"
exit "$failed"
