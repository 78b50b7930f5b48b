# Sourced by the end-to-end scripts: a fresh output folder that is the test's home and data folders.
# Needs $out.
rm -rf "$out" && mkdir -p "$out/home" "$out/data"
# Keep only the last few runs.
ls -dt "$(dirname "$out")"/run-* 2>/dev/null | tail -n +6 | xargs -r rm -rf
export HOME=$out/home XDG_DATA_HOME=$out/data XDG_CONFIG_HOME=$out/home/.config
unset XDG_RUNTIME_DIR
# The shell under xvfb-run does not pass functions on; the scripts run there source this file.
E2E_WAIT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wait.sh
export E2E_WAIT
