# Sourced by the end-to-end scripts: a fresh output folder that is the test's home and data folders.
# Needs $out.
rm -rf "$out" && mkdir -p "$out/home" "$out/data"
# Keep only the last few runs.
ls -dt "$(dirname "$out")"/run-* 2>/dev/null | tail -n +6 | xargs -r rm -rf
export HOME=$out/home XDG_DATA_HOME=$out/data XDG_CONFIG_HOME=$out/home/.config
unset XDG_RUNTIME_DIR
# The shell under xvfb-run does not pass functions on; the scripts source these files there:
# wait.sh alone, or display.sh (the waits, the page probe and the display helpers).
E2E_WAIT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wait.sh
E2E_DISPLAY=${E2E_WAIT%/*}/display.sh
export E2E_WAIT E2E_DISPLAY

# Fails the test at once when a tool it drives is missing.
need_tools() { # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/apt-packages.txt)"; exit 1; }
  done
}

# The test program's page probe in $out/probe (see probe.sh), for the program started in the display.
with_page_probe() {
  mkdir -p "$out/probe" && mkfifo "$out/probe/in"
  export TASKLARK_TEST_PAGE_PROBE=$out/probe
}

# After the run: each expected line must be one that the run noted in $out/seen.txt.
failures=0
expect() { grep -qxF -- "$1" "$out/seen.txt" 2>/dev/null || { echo "FAIL: expected \"$1\""; failures=1; }; }
