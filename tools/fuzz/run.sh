#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $TASKLARK_FUZZ_OUT) and runs each for a fixed time, then prints per target its
# runs, seconds, coverage and findings. Exits 1 when any target found something.
#   tools/fuzz/run.sh [seconds per target, default 60] [target...]
#   tools/fuzz/run.sh --build [target...]   only builds them
#   tools/fuzz/run.sh --sources target      the sources a target is built from, one a line
#   tools/fuzz/run.sh --list                the targets, one a line
# Not part of CI: building the targets with the sanitizers takes minutes of processor time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${TASKLARK_FUZZ_OUT:-$root/build-fuzz}

# name -> the sources it needs beside tools/fuzz/<name>_fuzz.cpp. A new target adds its line here
# (the sign-in's request-line parser: request_line -> its src/auth/ sources).
declare -A sources=(
  [record]="src/net/record.cpp"
  [codecs]="src/net/base64url.cpp src/net/form.cpp src/net/utf8.cpp"
  [request_line]="src/auth/loopback.cpp src/auth/pairs.cpp src/net/form.cpp src/net/utf8.cpp"
  [bridge]="src/shell/bridge.cpp src/shell/accelerator.cpp src/lib/command_args.cpp"
  [page_call]="src/shell/accelerator.cpp src/shell/app.cpp src/shell/assets.cpp src/shell/bridge.cpp
    src/shell/desktop_entry.cpp src/shell/fake.backend.cpp src/shell/files.cpp src/shell/handles.cpp
    src/shell/page_ops.cpp src/shell/runtime.cpp src/lib/command_args.cpp"
  [session]="src/auth/records.cpp src/auth/session_file.cpp src/auth/sealing.cpp
    src/auth/secret_service.linux.cpp src/auth/sign_in.cpp src/auth/tokens.cpp src/auth/loopback.cpp
    src/auth/pairs.cpp src/net/record.cpp src/net/base64url.cpp src/net/form.cpp src/net/utf8.cpp
    src/auth/forward_page.cpp src/net/https.cpp src/net/curl_api.cpp src/net/loaded_library.cpp
    src/net/markup.cpp src/net/proxy.cpp src/shell/files.cpp"
  [minisign]="src/update/minisign.cpp"
  [manifest]="src/update/release_manifest.cpp src/update/target.cpp manifest/semver.cpp"
  [zip]="src/update/package.cpp src/update/elf.cpp src/update/zip_api.cpp src/net/loaded_library.cpp"
)
# name -> the pkg-config modules it links, where it needs any.
declare -A modules=(
  [session]="libsodium libsecret-1 libcurl"
  [page_call]="libbrotlidec"
  [minisign]="libsodium"
  [zip]="libzip"
)

check_name() {
  [[ -v "sources[$1]" ]] || { echo "unknown fuzz target: $1" >&2; exit 2; }
}

mode=run
case "${1:-}" in
  --list)
    printf '%s\n' "${!sources[@]}" | sort
    exit 0
    ;;
  --sources)
    check_name "${2:-}"
    # shellcheck disable=SC2086
    printf '%s\n' "tools/fuzz/$2_fuzz.cpp" ${sources[$2]}
    exit 0
    ;;
  --build)
    mode=build
    shift
    ;;
  *)
    # The time may be left out: "run.sh session" runs one target for the default time.
    seconds=60
    if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
      seconds=$1
      shift
    fi
    ;;
esac
targets=("$@")
((${#targets[@]})) || mapfile -t targets < <(printf '%s\n' "${!sources[@]}" | sort)
for name in "${targets[@]}"; do check_name "$name"; done

# The sonames of the libraries the host opens on first use, as the CMake build reads them.
soname() { objdump -p "$(pkg-config --variable=libdir "$1")/$2.so" | awk '$1 == "SONAME" { print $2 }'; }

# shellcheck disable=SC2054
flags=(-std=c++20 -g -O1 -pthread -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -DTASKLARK_BUNDLE_TYPE='"unknown"'
  -DTASKLARK_CURL_SONAME="\"$(soname libcurl libcurl)\"" -DTASKLARK_ZIP_SONAME="\"$(soname libzip libzip)\""
  -I"$root/src/net/include" -I"$root/src/shell/include" -I"$root/src/auth/include"
  -I"$root/src/lib/include" -I"$root/src/update/include" -I"$root/manifest/include")
mkdir -p "$out"

# At most $TASKLARK_FUZZ_JOBS (default: the number of cores) compilers at once, over all targets.
jobs=${TASKLARK_FUZZ_JOBS:-$(nproc)}
running=0
compile_failed=0
wait_one() {
  wait -n || compile_failed=1
  running=$((running - 1))
}

# One object per source (compiled side by side), then each target is linked; written beside and
# renamed, so a failed build leaves no half-made target behind.
build() {
  declare -A libs=() objs=()
  local name s o cflags
  for name in "${targets[@]}"; do
    cflags=()
    if [[ -v "modules[$name]" ]]; then
      # shellcheck disable=SC2086
      read -ra cflags <<<"$(pkg-config --cflags ${modules[$name]})"
      # shellcheck disable=SC2086
      libs[$name]=$(pkg-config --libs ${modules[$name]})
    fi
    echo "== $name: building $("$0" --sources "$name" | tr '\n' ' ')"
    mkdir -p "$out/objects/$name"
    for s in $("$0" --sources "$name"); do
      o=$out/objects/$name/${s//\//_}.o
      objs[$name]+=" $o"
      ((running < jobs)) || wait_one
      clang++ "${flags[@]}" "${cflags[@]}" -c "$root/$s" -o "$o" &
      running=$((running + 1))
    done
  done
  while ((running > 0)); do wait_one; done
  ((compile_failed == 0)) || { echo "== a fuzz target did not build" >&2; exit 2; }
  for name in "${targets[@]}"; do
    # shellcheck disable=SC2086
    clang++ "${flags[@]}" ${objs[$name]} ${libs[$name]:-} -o "$out/${name}_fuzz.new"
    mv "$out/${name}_fuzz.new" "$out/${name}_fuzz"
  done
}

build
[ "$mode" = build ] && exit 0

summary=()
failed=0
for name in "${targets[@]}"; do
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
  grep -aE '^(INFO: Seed|==[0-9]+==|SUMMARY|property on line|.*Test unit written)' "$log" || true
  # libFuzzer's last status line holds the coverage; "Done" the runs and the time.
  last=$(grep -aE '^#[0-9]+' "$log" | tail -n 1 || true)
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
